#include "tree.h"

#include <windows.h>

#include "text.h"

static bool IsDotEntry(const char* name)
{
    return lstrcmpA(name, ".") == 0 || lstrcmpA(name, "..") == 0;
}

// A subfolder entry: walked and removed, or, for a link, removed as a link.
// False when it stays.
static bool RemoveSubfolder(const WIN32_FIND_DATAA& entry, const char* entryPath)
{
    // Junctions, directory symbolic links and mount points are never walked:
    // their files live outside this tree. Windows removes the link, not its target.
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return RemoveDirectoryA(entryPath) != FALSE;
    return DeleteFolderTree(entryPath) != 0;
}

int DeleteFolderTree(const char* folder)
{
    char pattern[MAX_PATH];
    char entryPath[MAX_PATH];
    WIN32_FIND_DATAA entry;

    // A pattern that does not fit lists nothing; the folder is still offered
    // for removal as it stands.
    HANDLE search = JoinPath(pattern, sizeof pattern, folder, "*")
        ? FindFirstFileA(pattern, &entry)
        : INVALID_HANDLE_VALUE;
    if (search != INVALID_HANDLE_VALUE) {
        do {
            bool fits = JoinPath(entryPath, sizeof entryPath, folder, entry.cFileName);
            if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
                // Attributes are left alone: a read-only file or one in use stays.
                if (fits)
                    DeleteFileA(entryPath);
            } else if (!IsDotEntry(entry.cFileName)) {
                // A subfolder whose path does not fit cannot be emptied: it stays.
                if (!fits || !RemoveSubfolder(entry, entryPath)) {
                    FindClose(search);
                    return 0;
                }
            }
        } while (FindNextFileA(search, &entry));
        FindClose(search);
    }
    return RemoveDirectoryA(folder);
}
