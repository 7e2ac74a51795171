// The threat: under Wine a handle opened on a link holds the target, and its
// listing shows nothing of it; only where the handle's final path lies tells
// it from the entry listed. docs/remover-safety.md, "What Wine does
// differently".
#include "final_paths.h"

void ReadFolderPath(FinalPaths* paths, HANDLE folder)
{
    paths->depth = 0;
    paths->unfitDepth = 0;
    const WCHAR* name = ReadObjectName(folder, paths->entry, kObjectNameCapacity);
    paths->folderKnown = name != NULL && CopyText(paths->folder, kLongestText, name);
    paths->folderLength = paths->folderKnown ? TextLength(paths->folder) : 0;
}

void EnterSubfolder(FinalPaths* paths, const ListedEntry* entry)
{
    ++paths->depth;
    if (paths->unfitDepth != 0)
        return;
    size_t length = paths->folderLength;
    if (AppendUnits(paths->folder, kLongestText, L"\\", 1)
        && AppendUnits(paths->folder, kLongestText, entry->name, entry->length)) {
        paths->folderLength = TextLength(paths->folder);
        return;
    }
    paths->folder[length] = 0;
    paths->unfitDepth = paths->depth;
}

void LeaveSubfolder(FinalPaths* paths)
{
    if (paths->unfitDepth == paths->depth) {
        paths->unfitDepth = 0;
    } else if (paths->unfitDepth == 0) {
        // A listed name holds no "\\": the last one ends the folder's path.
        while (paths->folderLength > 0 && paths->folder[paths->folderLength - 1] != L'\\')
            --paths->folderLength;
        if (paths->folderLength > 0)
            --paths->folderLength;
        paths->folder[paths->folderLength] = 0;
    }
    --paths->depth;
}

// The component of path that starts at actual against the expected one: the
// same, or (as Wine gives names back) the same without its trailing dots and
// blanks. Past the component in actual, or NULL.
static const WCHAR* MatchComponent(const WCHAR* actual, const WCHAR* expected, size_t expectedLength)
{
    size_t length = 0;
    while (actual[length] != 0 && actual[length] != L'\\')
        ++length;
    if (length > expectedLength || (length == 0 && expectedLength != 0))
        return NULL;
    for (size_t i = 0; i < length; ++i) {
        if (actual[i] != expected[i])
            return NULL;
    }
    for (size_t i = length; i < expectedLength; ++i) {
        if (expected[i] != L'.' && expected[i] != L' ')
            return NULL;
    }
    return actual + length;
}

bool IsAtListedPath(FinalPaths* paths, HANDLE object, const ListedEntry* entry)
{
    if (!paths->folderKnown || paths->unfitDepth != 0)
        return false;
    const WCHAR* actual = ReadObjectName(object, paths->entry, kObjectNameCapacity);
    if (actual == NULL)
        return false;
    // The folder's path, component by component, then one "\\" and the listed name.
    const WCHAR* expected = paths->folder;
    for (;;) {
        size_t length = 0;
        while (expected[length] != 0 && expected[length] != L'\\')
            ++length;
        actual = MatchComponent(actual, expected, length);
        if (actual == NULL || *actual != L'\\')
            return false;
        ++actual;
        if (expected[length] == 0)
            break;
        expected += length + 1;
        if (*expected == 0)
            break;  // a folder path ending in "\\" (a root) takes no second one
    }
    actual = MatchComponent(actual, entry->name, entry->length);
    return actual != NULL && *actual == 0;
}
