#include "system_folders.h"

#include <initguid.h>
#include <knownfolders.h>
#include <shlobj.h>

#include "folder.h"
#include "library.h"
#include "text.h"

typedef HRESULT(WINAPI* GetFolderPathFunction)(HWND, int, HANDLE, DWORD, LPWSTR);
typedef HRESULT(WINAPI* GetKnownFolderPathFunction)(REFKNOWNFOLDERID, DWORD, HANDLE, PWSTR*);
typedef void(WINAPI* FreeTaskMemoryFunction)(LPVOID);

// Folders of the user and of all users, by their shell numbers. The x86 and
// the native Program Files: a 32-bit program is told the x86 ones here.
static const int kShellFolders[] = {
    CSIDL_WINDOWS, CSIDL_SYSTEM, CSIDL_SYSTEMX86,
    CSIDL_PROGRAM_FILES, CSIDL_PROGRAM_FILESX86, CSIDL_PROGRAM_FILES_COMMON, CSIDL_PROGRAM_FILES_COMMONX86,
    CSIDL_COMMON_APPDATA, CSIDL_PROFILE, CSIDL_DESKTOPDIRECTORY, CSIDL_PERSONAL, CSIDL_MYMUSIC,
    CSIDL_MYPICTURES, CSIDL_MYVIDEO, CSIDL_FAVORITES, CSIDL_APPDATA, CSIDL_LOCAL_APPDATA, CSIDL_STARTMENU,
    CSIDL_STARTUP, CSIDL_TEMPLATES, CSIDL_COMMON_DESKTOPDIRECTORY, CSIDL_COMMON_DOCUMENTS,
    CSIDL_COMMON_STARTMENU,
};

// Those that have no shell number.
static const KNOWNFOLDERID* const kKnownFolders[] = {
    &FOLDERID_Downloads, &FOLDERID_SavedGames, &FOLDERID_LocalAppDataLow, &FOLDERID_UserProfiles,
    &FOLDERID_Public,
};

// The native Program Files folders, which a 32-bit program's shell calls do not name.
static const WCHAR* const kNativeFolderVariables[] = {L"ProgramW6432", L"CommonProgramW6432"};

static WCHAR FoldCase(WCHAR unit)
{
    // With the high word zero, CharUpperW maps the one character it is given.
    return static_cast<WCHAR>(reinterpret_cast<ULONG_PTR>(CharUpperW(reinterpret_cast<LPWSTR>(unit))));
}

// The folders being checked: the full path and, for a link, where it leads.
struct CheckedFolders {
    const WCHAR* fullPath;
    WCHAR finalPath[kLongestText];
    bool hasFinalPath;
};

static bool LiesAboveOrIs(const CheckedFolders& folders, const WCHAR* systemFolder)
{
    if (systemFolder[0] == 0)
        return false;
    return IsSameOrAncestorFolder(folders.fullPath, systemFolder, FoldCase)
        || (folders.hasFinalPath && IsSameOrAncestorFolder(folders.finalPath, systemFolder, FoldCase));
}

// A system call's folder, of the length the call returned: none when that is
// 0 (the call failed) or as large as the field (it did not fit).
static bool ReturnedFolderLiesBelow(const CheckedFolders& folders, const WCHAR* systemFolder, DWORD length)
{
    return length > 0 && length < kLongestText && LiesAboveOrIs(folders, systemFolder);
}

// Where the folder leads when it is a link; its own path otherwise.
static bool FindFinalPath(const WCHAR* extendedPath, WCHAR* field, DWORD capacity)
{
    WCHAR leadsTo[kLongestText];
    HANDLE folder = CreateFileW(extendedPath, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, NULL);
    if (folder == INVALID_HANDLE_VALUE)
        return false;
    DWORD length = GetFinalPathNameByHandleW(folder, leadsTo, kLongestText, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    CloseHandle(folder);
    return length > 0 && length < kLongestText && MakePlainPath(leadsTo, field, capacity);
}

static bool IsShellFolderBelow(const CheckedFolders& folders, HMODULE shell)
{
    GetFolderPathFunction getFolderPath =
        reinterpret_cast<GetFolderPathFunction>(FindFunction(shell, "SHGetFolderPathW"));
    GetKnownFolderPathFunction getKnownFolderPath =
        reinterpret_cast<GetKnownFolderPathFunction>(FindFunction(shell, "SHGetKnownFolderPath"));
    // Without the shell the folders cannot be told, and nothing is walked.
    if (getFolderPath == NULL)
        return true;

    WCHAR folder[MAX_PATH];
    for (int id : kShellFolders) {
        // A folder that this system does not have is skipped.
        if (getFolderPath(NULL, id | CSIDL_FLAG_DONT_VERIFY, NULL, SHGFP_TYPE_CURRENT, folder) == S_OK
            && LiesAboveOrIs(folders, folder))
            return true;
    }
    // Windows before Vista has neither these folders nor the call.
    if (getKnownFolderPath == NULL)
        return false;
    HMODULE com = LoadLibraryW(L"ole32.dll");
    FreeTaskMemoryFunction freeTaskMemory =
        com ? reinterpret_cast<FreeTaskMemoryFunction>(FindFunction(com, "CoTaskMemFree")) : NULL;
    if (freeTaskMemory == NULL)
        return true;
    for (const KNOWNFOLDERID* id : kKnownFolders) {
        PWSTR path = NULL;
        bool above = getKnownFolderPath(*id, KF_FLAG_DONT_VERIFY, NULL, &path) == S_OK && path != NULL
            && LiesAboveOrIs(folders, path);
        freeTaskMemory(path);
        if (above)
            return true;
    }
    return false;
}

bool IsFolderInUseBySystem(const WCHAR* fullPath, const WCHAR* extendedPath)
{
    CheckedFolders folders;
    folders.fullPath = fullPath;
    folders.hasFinalPath = extendedPath != NULL && FindFinalPath(extendedPath, folders.finalPath, kLongestText);

    // A 32-bit system has no WOW64 folder: that call fails, and there is nothing to check.
    WCHAR folder[kLongestText];
    if (ReturnedFolderLiesBelow(folders, folder, GetWindowsDirectoryW(folder, kLongestText))
        || ReturnedFolderLiesBelow(folders, folder, GetSystemDirectoryW(folder, kLongestText))
        || ReturnedFolderLiesBelow(folders, folder, GetSystemWow64DirectoryW(folder, kLongestText))
        || ReturnedFolderLiesBelow(folders, folder, GetTempPathW(kLongestText, folder)))
        return true;
    for (const WCHAR* name : kNativeFolderVariables) {
        if (ReturnedFolderLiesBelow(folders, folder, GetEnvironmentVariableW(name, folder, kLongestText)))
            return true;
    }

    HMODULE shell = LoadLibraryW(L"shell32.dll");
    return shell == NULL || IsShellFolderBelow(folders, shell);
}
