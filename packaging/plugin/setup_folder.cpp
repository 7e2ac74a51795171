#include "setup_folder.h"

#include "product.h"

// Its own copy of the name: the linker orders the read-only data by symbol
// name, and this one keeps the plugin's bytes where they were.
static const Utf16Unit kProduct[] = UTF16(PRODUCT_NAME);
static const size_t kWorkCapacity = 1024;

static bool IsLetter(Utf16Unit unit)
{
    return (unit >= 'A' && unit <= 'Z') || (unit >= 'a' && unit <= 'z');
}

static Utf16Unit LowerAscii(Utf16Unit unit)
{
    return unit >= 'A' && unit <= 'Z' ? static_cast<Utf16Unit>(unit + ('a' - 'A')) : unit;
}

// Here a ends after length units and b at its NUL; both must end together, so neither "Quor" nor
// "Quorvane2" matches "Quorvane".
static bool SameIgnoringAsciiCase(const Utf16Unit* a, size_t length, const Utf16Unit* b)
{
    size_t i = 0;
    for (; i < length && b[i] != 0; ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i]))
            return false;
    }
    return i == length && b[i] == 0;
}

static bool IsBadCharacter(Utf16Unit unit)
{
    return unit < 0x20 || unit == '*' || unit == '?' || unit == '<' || unit == '>' || unit == '|' || unit == ':';
}

// The parts after "X:\", one by one.
static FolderVerdict CheckParts(const Utf16Unit* path, bool entriesHoldFolder)
{
    // Starting past "X:\" keeps the drive's own colon from being refused as a bad character.
    size_t start = 3;
    for (size_t i = 3;; ++i) {
        Utf16Unit unit = path[i];
        if (unit == '\\' || unit == 0) {
            size_t length = i - start;
            if (length == 0)
                return FOLDER_EMPTY_PART;
            // Tested before the trailing dot, which would otherwise claim "." and ".." as well.
            if ((length == 1 && path[start] == '.') || (length == 2 && path[start] == '.' && path[start + 1] == '.'))
                return FOLDER_DOT_PART;
            if (path[i - 1] == '.' || path[i - 1] == ' ')
                return FOLDER_TRAILING_DOT;
            if (unit == 0)
                return FOLDER_USABLE;
            start = i + 1;
        } else if (unit == '%') {
            return FOLDER_PERCENT;
        } else if (IsBadCharacter(unit)) {
            return FOLDER_BAD_CHARACTER;
        } else if (entriesHoldFolder && (unit == '~' || unit == ';')) {
            return FOLDER_SPLITS_CLASS_PATH;
        }
    }
}

FolderVerdict MakeInstallFolder(const Utf16Unit* picked, bool entriesHoldFolder, size_t longestFile, Utf16Unit* folder,
                                size_t capacity)
{
    Utf16Unit path[kWorkCapacity];
    size_t length = 0;
    for (; picked[length] != 0; ++length) {
        if (length + 1 >= kWorkCapacity)
            return FOLDER_TOO_LONG;
        path[length] = picked[length] == '/' ? static_cast<Utf16Unit>('\\') : picked[length];
    }
    path[length] = 0;
    if (length == 0)
        return FOLDER_NOT_GIVEN;
    for (size_t i = 0; i < length; ++i) {
        if (path[i] == '"')
            return FOLDER_QUOTED;
    }
    if (path[0] == ' ')
        return FOLDER_LEADING_BLANK;
    if (length < 3 || !IsLetter(path[0]) || path[1] != ':' || path[2] != '\\')
        return FOLDER_NOT_FULL_PATH;
    while (length > 2 && path[length - 1] == '\\')
        path[--length] = 0;
    if (length == 2)
        return FOLDER_ROOT;

    size_t last = length;
    while (path[last - 1] != '\\')
        --last;
    if (!SameIgnoringAsciiCase(path + last, length - last, kProduct)
        && !(AppendText(path, kWorkCapacity, UTF16("\\")) && AppendText(path, kWorkCapacity, kProduct)))
        return FOLDER_TOO_LONG;
    FolderVerdict verdict = CheckParts(path, entriesHoldFolder);
    if (verdict != FOLDER_USABLE)
        return verdict;
    if (longestFile < kShortestLongestFile)
        longestFile = kShortestLongestFile;
    if (TextLength(path) + longestFile >= kInstallFolderCapacity || !CopyText(folder, capacity, path))
        return FOLDER_TOO_LONG;
    return FOLDER_USABLE;
}

const Utf16Unit* FolderVerdictKey(FolderVerdict verdict)
{
    switch (verdict) {
    case FOLDER_USABLE:
        return UTF16("");
    case FOLDER_NOT_GIVEN:
        return UTF16("FOLDER_NOT_GIVEN");
    case FOLDER_QUOTED:
        return UTF16("FOLDER_QUOTED");
    case FOLDER_LEADING_BLANK:
        return UTF16("FOLDER_LEADING_BLANK");
    case FOLDER_NOT_FULL_PATH:
        return UTF16("FOLDER_NOT_FULL_PATH");
    case FOLDER_ROOT:
        return UTF16("FOLDER_ROOT");
    case FOLDER_PERCENT:
        return UTF16("FOLDER_PERCENT");
    case FOLDER_BAD_CHARACTER:
        return UTF16("FOLDER_BAD_CHARACTER");
    case FOLDER_EMPTY_PART:
        return UTF16("FOLDER_EMPTY_PART");
    case FOLDER_DOT_PART:
        return UTF16("FOLDER_DOT_PART");
    case FOLDER_TRAILING_DOT:
        return UTF16("FOLDER_TRAILING_DOT");
    case FOLDER_TOO_LONG:
        return UTF16("FOLDER_TOO_LONG");
    case FOLDER_SPLITS_CLASS_PATH:
        return UTF16("FOLDER_SPLITS_CLASS_PATH");
    }
    return UTF16("FOLDER_NOT_USABLE");
}
