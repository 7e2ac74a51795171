#include "tree.h"

#include "folder.h"

// The subfolder whose path walk->path now holds: walked and removed, or, for
// a link, removed as a link. False when it stays.
static bool RemoveSubfolder(FolderWalk* walk, size_t length)
{
    // Junctions, directory symbolic links and mount points are never walked:
    // their files live outside this tree. Windows removes the link, not its target.
    if (walk->entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return RemoveDirectoryW(walk->path) != FALSE;
    return DeleteFolderTree(walk, length) != 0;
}

int DeleteFolderTree(FolderWalk* walk, size_t length)
{
    WCHAR* path = walk->path;
    // A pattern that does not fit lists nothing; the folder is still offered
    // for removal as it stands.
    HANDLE search = INVALID_HANDLE_VALUE;
    if (AppendPathName(path, length, kLongestText, L"*") != 0)
        search = FindFirstFileW(path, &walk->entry);
    path[length] = 0;
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const WCHAR* name = walk->entry.cFileName;
            if (IsDotName(name))
                continue;
            bool isFolder = (walk->entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
            // A name holding a separator would reach outside this folder: it is
            // never joined, and counts as an entry that stays.
            size_t entryLength = IsJoinableName(name) ? AppendPathName(path, length, kLongestText, name) : 0;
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

int DeleteFolderTreeAt(const WCHAR* folder)
{
    FolderWalk walk;
    if (!CopyText(walk.path, kLongestText, folder))
        return 0;
    return DeleteFolderTree(&walk, TextLength(walk.path));
}
