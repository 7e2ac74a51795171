// The threat: a path whose text the platform changes on its way (trailing
// dots and blanks, "." and ".." parts, a root), so that the folder checked is
// not the folder walked. Every form is decided on the text as it stands.
// docs/remover-safety.md, "Which arguments name an install folder" and
// "Names and depths".
#include "path_text.h"

static bool IsSeparator(Utf16Unit unit)
{
    return unit == UTF16('\\') || unit == UTF16('/');
}

static bool IsDriveLetter(Utf16Unit unit)
{
    return (unit >= UTF16('A') && unit <= UTF16('Z')) || (unit >= UTF16('a') && unit <= UTF16('z'));
}

static bool StartsWith(const Utf16Unit* text, const Utf16Unit* prefix)
{
    for (; *prefix != 0; ++text, ++prefix) {
        if (*text != *prefix)
            return false;
    }
    return true;
}

// Where the component starting at cursor ends (a separator or the end).
static const Utf16Unit* ComponentEnd(const Utf16Unit* cursor)
{
    while (*cursor != 0 && !IsSeparator(*cursor))
        ++cursor;
    return cursor;
}

// The part after the root of "X:\" or "\\server\share", or NULL when the
// path starts with neither (or with a device prefix "\\?\" or "\\.\").
static const Utf16Unit* SkipRoot(const Utf16Unit* path)
{
    if (IsDriveLetter(path[0]) && path[1] == UTF16(':') && IsSeparator(path[2]))
        return path + 3;
    if (!IsSeparator(path[0]) || !IsSeparator(path[1]))
        return NULL;
    const Utf16Unit* server = path + 2;
    const Utf16Unit* serverEnd = ComponentEnd(server);
    if (serverEnd == server || *serverEnd == 0)
        return NULL;
    if (serverEnd - server == 1 && (server[0] == UTF16('?') || server[0] == UTF16('.')))
        return NULL;
    const Utf16Unit* share = serverEnd + 1;
    const Utf16Unit* shareEnd = ComponentEnd(share);
    if (shareEnd == share)
        return NULL;
    return shareEnd;
}

FolderPathForm ClassifyFolderPath(const Utf16Unit* path)
{
    const Utf16Unit* cursor = SkipRoot(path);
    if (cursor == NULL)
        return FOLDER_NOT_ABSOLUTE;
    bool anyName = false;
    while (*cursor != 0) {
        if (IsSeparator(*cursor)) {
            ++cursor;
            continue;
        }
        const Utf16Unit* end = ComponentEnd(cursor);
        size_t length = static_cast<size_t>(end - cursor);
        bool dots = (length == 1 && cursor[0] == UTF16('.'))
            || (length == 2 && cursor[0] == UTF16('.') && cursor[1] == UTF16('.'));
        Utf16Unit last = end[-1];
        if (dots || last == UTF16('.') || last == UTF16(' '))
            return FOLDER_NOT_PLAIN;
        anyName = true;
        cursor = end;
    }
    return anyName ? FOLDER_BELOW_ROOT : FOLDER_NOT_PLAIN;
}

static const Utf16Unit kExtendedPrefix[] = UTF16("\\\\?\\");
static const Utf16Unit kExtendedUncPrefix[] = UTF16("\\\\?\\UNC\\");

// The length of text without its trailing separators, but never below keepAtLeast.
static size_t LengthWithoutTrailingSeparators(const Utf16Unit* text, size_t keepAtLeast)
{
    size_t length = TextLength(text);
    while (length > keepAtLeast && IsSeparator(text[length - 1]))
        --length;
    return length;
}

bool MakeExtendedLengthPath(const Utf16Unit* fullPath, Utf16Unit* field, size_t capacity)
{
    // The prefix of the extended form, the part of the path that follows it,
    // and how much of that part is the root, whose own separator stays.
    const Utf16Unit* prefix;
    const Utf16Unit* rest = fullPath;
    size_t root = 0;
    if (StartsWith(fullPath, kExtendedPrefix)) {
        prefix = UTF16("");
        root = TextLength(kExtendedPrefix) + 3;
    } else if (IsDriveLetter(fullPath[0]) && fullPath[1] == UTF16(':') && fullPath[2] == UTF16('\\')) {
        prefix = kExtendedPrefix;
        root = 3;
    } else if (fullPath[0] == UTF16('\\') && fullPath[1] == UTF16('\\') && SkipRoot(fullPath) != NULL) {
        prefix = kExtendedUncPrefix;
        rest = fullPath + 2;
        root = 0;
    } else {
        prefix = NULL;
    }
    if (prefix != NULL && CopyText(field, capacity, prefix)
        && AppendUnits(field, capacity, rest, LengthWithoutTrailingSeparators(rest, root)))
        return true;
    if (capacity > 0)
        field[0] = 0;
    return false;
}

bool IsDevicePath(const Utf16Unit* path)
{
    return IsSeparator(path[0]) && IsSeparator(path[1]) && (path[2] == UTF16('?') || path[2] == UTF16('.'))
        && IsSeparator(path[3]);
}

bool MakePlainPath(const Utf16Unit* path, Utf16Unit* field, size_t capacity)
{
    if (!IsDevicePath(path))
        return CopyText(field, capacity, path);
    const Utf16Unit* rest = path + 4;
    if (StartsWith(rest, UTF16("UNC\\")))
        return CopyText(field, capacity, UTF16("\\\\")) && AppendText(field, capacity, rest + 4);
    return CopyText(field, capacity, rest);
}

bool IsSameOrAncestorFolder(const Utf16Unit* folder, const Utf16Unit* path, UnitFold fold)
{
    size_t folderLength = LengthWithoutTrailingSeparators(folder, 0);
    size_t pathLength = LengthWithoutTrailingSeparators(path, 0);
    if (folderLength == 0 || folderLength > pathLength)
        return false;
    for (size_t i = 0; i < folderLength; ++i) {
        if (fold(folder[i]) != fold(path[i]))
            return false;
    }
    return folderLength == pathLength || IsSeparator(path[folderLength]);
}

bool SplitLastComponent(const Utf16Unit* extendedPath, Utf16Unit* field, size_t capacity, const Utf16Unit** name)
{
    if (capacity > 0)
        field[0] = 0;
    if (!StartsWith(extendedPath, kExtendedPrefix))
        return false;
    // The root's own separator ends it: "\\?\X:\" or "\\?\UNC\server\share\".
    const Utf16Unit* rest = extendedPath + TextLength(kExtendedPrefix);
    const Utf16Unit* rootEnd;
    if (StartsWith(extendedPath, kExtendedUncPrefix)) {
        const Utf16Unit* server = extendedPath + TextLength(kExtendedUncPrefix);
        const Utf16Unit* serverEnd = ComponentEnd(server);
        if (serverEnd == server || *serverEnd == 0)
            return false;
        const Utf16Unit* shareEnd = ComponentEnd(serverEnd + 1);
        if (shareEnd == serverEnd + 1 || *shareEnd == 0)
            return false;
        rootEnd = shareEnd + 1;
    } else if (IsDriveLetter(rest[0]) && rest[1] == UTF16(':') && IsSeparator(rest[2])) {
        rootEnd = rest + 3;
    } else {
        return false;
    }
    const Utf16Unit* last = NULL;
    for (const Utf16Unit* cursor = rootEnd; *cursor != 0; ++cursor) {
        if (IsSeparator(*cursor))
            last = cursor;
    }
    const Utf16Unit* lastName = last != NULL ? last + 1 : rootEnd;
    if (*lastName == 0)
        return false;
    const Utf16Unit* parentEnd = last != NULL ? last : rootEnd;
    if (!AppendUnits(field, capacity, extendedPath, static_cast<size_t>(parentEnd - extendedPath)))
        return false;
    *name = lastName;
    return true;
}

bool IsDotName(const Utf16Unit* name, size_t length)
{
    return (length == 1 || length == 2) && name[0] == UTF16('.') && name[length - 1] == UTF16('.');
}

bool IsJoinableName(const Utf16Unit* name, size_t length)
{
    if (length == 0 || IsDotName(name, length))
        return false;
    for (size_t i = 0; i < length; ++i) {
        if (IsSeparator(name[i]) || name[i] == 0)
            return false;
    }
    return true;
}

Utf16Unit SameUnit(Utf16Unit unit)
{
    return unit;
}

bool IsPathOfEntry(const Utf16Unit* entryPath, const Utf16Unit* folderPath, const Utf16Unit* name, size_t length)
{
    return IsPathOfNamedEntry(entryPath, folderPath, name, length, SameUnit);
}

bool IsPathOfNamedEntry(const Utf16Unit* entryPath, const Utf16Unit* folderPath, const Utf16Unit* name, size_t length,
                        UnitFold fold)
{
    size_t folderLength = TextLength(folderPath);
    if (!StartsWith(entryPath, folderPath))
        return false;
    const Utf16Unit* rest = entryPath + folderLength;
    if (folderLength == 0 || folderPath[folderLength - 1] != UTF16('\\')) {
        if (*rest != UTF16('\\'))
            return false;
        ++rest;
    }
    for (size_t i = 0; i < length; ++i) {
        if (rest[i] == 0 || fold(rest[i]) != fold(name[i]))
            return false;
    }
    return rest[length] == 0;
}
