// The walk the remover used before it went through handles: every entry
// reached again by its path. Kept for the benchmark alone, to compare with.
#include "path_walk.h"

#include "path_text.h"

// Writes "\" + name at path[length]; the new length, or 0 when it does not fit.
static size_t AppendName(WCHAR* path, size_t length, const WCHAR* name)
{
    path[length] = 0;
    return AppendText(path, kLongestText, L"\\") && AppendText(path, kLongestText, name) ? TextLength(path) : 0;
}

// The subfolder whose path walk->path now holds: walked and removed, or, for
// a link, removed as a link. False when it stays.
static bool RemoveSubfolder(PathWalk* walk, size_t length)
{
    // Junctions, directory symbolic links and mount points are never walked:
    // their files live outside this tree. Windows removes the link, not its target.
    if (walk->entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return RemoveDirectoryW(walk->path) != FALSE;
    return DeleteFolderTreeByPath(walk, length) != 0;
}

int DeleteFolderTreeByPath(PathWalk* walk, size_t length)
{
    WCHAR* path = walk->path;
    // A pattern that does not fit lists nothing; the folder is still offered
    // for removal as it stands.
    HANDLE search = INVALID_HANDLE_VALUE;
    if (AppendName(path, length, L"*") != 0)
        search = FindFirstFileW(path, &walk->entry);
    path[length] = 0;
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const WCHAR* name = walk->entry.cFileName;
            if (IsDotName(name, TextLength(name)))
                continue;
            bool isFolder = (walk->entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
            // A name holding a separator would reach outside this folder: it is
            // never joined, and counts as an entry that stays.
            size_t entryLength = IsJoinableName(name, TextLength(name)) ? AppendName(path, length, name) : 0;
            if (!isFolder) {
                // Attributes are left alone: a read-only file or one in use stays.
                if (entryLength != 0)
                    DeleteFileW(path);
            } else if (entryLength == 0 || !RemoveSubfolder(walk, entryLength)) {
                path[length] = 0;
                FindClose(search);
                return 0;
            }
            path[length] = 0;
        } while (FindNextFileW(search, &walk->entry));
        FindClose(search);
    }
    return RemoveDirectoryW(path);
}

int DeleteFolderTreeByPathAt(const WCHAR* folder)
{
    PathWalk walk;
    if (!CopyText(walk.path, kLongestText, folder))
        return 0;
    return DeleteFolderTreeByPath(&walk, TextLength(walk.path));
}
