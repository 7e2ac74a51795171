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
    &FOLDERID_Downloads, &FOLDERID_SavedGames, &FOLDERID_LocalAppDataLow, &FOLDERID_Public,
};

// The native Program Files folders, which a 32-bit program's shell calls do
// not name, from the process's environment and from the machine's settings;
// on a 32-bit system the 64-bit view is the only one.
static const WCHAR* const kNativeFolderVariables[] = {L"ProgramW6432", L"CommonProgramW6432"};
static const WCHAR kCurrentVersionKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
static const WCHAR* const kNativeFolderValues[] = {L"ProgramFilesDir", L"CommonFilesDir"};

// The temp folder as the user's stored settings name it, whatever this
// process's TMP and TEMP say.
static const WCHAR kUserEnvironmentKey[] = L"Environment";
static const WCHAR* const kTempValues[] = {L"TEMP", L"TMP"};

static const WCHAR kProfileListKey[] = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList";

static const DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

static WCHAR FoldCase(WCHAR unit)
{
    // With the high word zero, CharUpperW maps the one character it is given.
    return static_cast<WCHAR>(reinterpret_cast<ULONG_PTR>(CharUpperW(reinterpret_cast<LPWSTR>(unit))));
}

struct FileIdentity {
    DWORD volume;
    DWORD indexHigh;
    DWORD indexLow;
};

// The folder being checked, in each form it is compared in.
struct CheckedFolder {
    const WCHAR* fullPath;
    WCHAR walkedPath[kLongestText];    // what the walk's handle holds
    WCHAR resolvedPath[kLongestText];  // where the path leads, links followed
    FileIdentity identities[2];
    int identityCount;
};

// The plain final path of what handle holds; empty when it cannot be told.
static void ReadFinalPath(HANDLE handle, WCHAR* field, DWORD capacity)
{
    WCHAR final[kLongestText];
    field[0] = 0;
    DWORD length = GetFinalPathNameByHandleW(handle, final, kLongestText, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0 || length >= kLongestText || !MakePlainPath(final, field, capacity))
        field[0] = 0;
}

static bool ReadIdentity(HANDLE handle, FileIdentity* identity)
{
    BY_HANDLE_FILE_INFORMATION information;
    if (!GetFileInformationByHandle(handle, &information))
        return false;
    identity->volume = information.dwVolumeSerialNumber;
    identity->indexHigh = information.nFileIndexHigh;
    identity->indexLow = information.nFileIndexLow;
    return true;
}

// Opened only to be compared, links followed: nothing is ever done through it.
static HANDLE OpenToCompare(const WCHAR* extendedPath)
{
    return CreateFileW(extendedPath, FILE_READ_ATTRIBUTES, kShareAll, NULL, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS, NULL);
}

static bool LiesAboveOrIs(const CheckedFolder& folder, const WCHAR* usedFolder)
{
    return IsSameOrAncestorFolder(folder.fullPath, usedFolder, FoldCase)
        || IsSameOrAncestorFolder(folder.walkedPath, usedFolder, FoldCase)
        || IsSameOrAncestorFolder(folder.resolvedPath, usedFolder, FoldCase);
}

static bool HasIdentity(const CheckedFolder& folder, const FileIdentity& identity)
{
    for (int i = 0; i < folder.identityCount; ++i) {
        const FileIdentity& own = folder.identities[i];
        if (own.volume == identity.volume && own.indexHigh == identity.indexHigh && own.indexLow == identity.indexLow)
            return true;
    }
    return false;
}

// A folder that Windows or a program uses, as its source names it and as it
// resolves; one that cannot be opened is compared as named.
static bool Guards(const CheckedFolder& folder, const WCHAR* usedFolder)
{
    if (usedFolder[0] == 0)
        return false;
    if (LiesAboveOrIs(folder, usedFolder))
        return true;
    WCHAR extended[kLongestText];
    if (!MakeExtendedLengthPath(usedFolder, extended, kLongestText))
        return false;
    HANDLE used = OpenToCompare(extended);
    if (used == INVALID_HANDLE_VALUE)
        return false;
    WCHAR resolved[kLongestText];
    ReadFinalPath(used, resolved, kLongestText);
    FileIdentity identity;
    bool guarded = (resolved[0] != 0 && LiesAboveOrIs(folder, resolved))
        || (ReadIdentity(used, &identity) && HasIdentity(folder, identity));
    CloseHandle(used);
    return guarded;
}

// A system call's folder, of the length the call returned: none when that is
// 0 (the call failed) or as large as the field (it did not fit).
static bool GuardsReturned(const CheckedFolder& folder, const WCHAR* usedFolder, DWORD length)
{
    return length > 0 && length < kLongestText && Guards(folder, usedFolder);
}

// A folder named by a registry value, expanded where it is stored that way.
static bool ReadFolderValue(HKEY root, const WCHAR* keyName, REGSAM view, const WCHAR* valueName, WCHAR* field,
                            DWORD capacity)
{
    HKEY key;
    if (RegOpenKeyExW(root, keyName, 0, KEY_QUERY_VALUE | view, &key) != ERROR_SUCCESS)
        return false;
    WCHAR stored[kLongestText];
    DWORD type = REG_NONE;
    DWORD size = sizeof stored - sizeof stored[0];
    LONG result = RegQueryValueExW(key, valueName, NULL, &type, reinterpret_cast<BYTE*>(stored), &size);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
        return false;
    // A stored value need not end in a terminator.
    stored[size / sizeof stored[0]] = 0;
    if (type == REG_SZ)
        return CopyText(field, capacity, stored);
    DWORD length = ExpandEnvironmentStringsW(stored, field, capacity);
    return length > 0 && length <= capacity;
}

static bool GuardsValue(const CheckedFolder& folder, HKEY root, const WCHAR* keyName, REGSAM view,
                        const WCHAR* valueName)
{
    WCHAR value[kLongestText];
    return ReadFolderValue(root, keyName, view, valueName, value, kLongestText) && Guards(folder, value);
}

// Every user's profile, as the machine lists them, whoever runs the remover.
static bool GuardsListedProfiles(const CheckedFolder& folder)
{
    HKEY profiles;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kProfileListKey, 0, KEY_ENUMERATE_SUB_KEYS | KEY_WOW64_64KEY, &profiles)
        != ERROR_SUCCESS)
        return false;
    bool guarded = false;
    WCHAR name[256];
    for (DWORD index = 0; !guarded; ++index) {
        DWORD length = sizeof name / sizeof name[0];
        if (RegEnumKeyExW(profiles, index, name, &length, NULL, NULL, NULL, NULL) != ERROR_SUCCESS)
            break;
        guarded = GuardsValue(folder, profiles, name, KEY_WOW64_64KEY, L"ProfileImagePath");
    }
    RegCloseKey(profiles);
    return guarded;
}

// Every folder directly inside the profiles folder: other users' profiles too.
static bool GuardsFoldersInside(const CheckedFolder& folder, const WCHAR* parent)
{
    WCHAR path[kLongestText];
    if (!CopyText(path, kLongestText, parent) || !AppendText(path, kLongestText, L"\\*"))
        return false;
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileExW(path, FindExInfoBasic, &entry, FindExSearchLimitToDirectories, NULL, 0);
    if (search == INVALID_HANDLE_VALUE)
        return false;
    bool guarded = false;
    do {
        const WCHAR* name = entry.cFileName;
        size_t length = TextLength(name);
        if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || !IsJoinableName(name, length))
            continue;
        path[TextLength(parent)] = 0;
        guarded = AppendText(path, kLongestText, L"\\") && AppendText(path, kLongestText, name)
            && Guards(folder, path);
    } while (!guarded && FindNextFileW(search, &entry));
    FindClose(search);
    return guarded;
}

static bool GuardsShellFolders(const CheckedFolder& folder, HMODULE shell)
{
    GetFolderPathFunction getFolderPath =
        reinterpret_cast<GetFolderPathFunction>(FindFunction(shell, "SHGetFolderPathW"));
    GetKnownFolderPathFunction getKnownFolderPath =
        reinterpret_cast<GetKnownFolderPathFunction>(FindFunction(shell, "SHGetKnownFolderPath"));
    // Without the shell the folders cannot be told, and nothing is walked.
    if (getFolderPath == NULL)
        return true;

    WCHAR path[MAX_PATH];
    for (int id : kShellFolders) {
        // A folder that this system does not have is skipped.
        if (getFolderPath(NULL, id | CSIDL_FLAG_DONT_VERIFY, NULL, SHGFP_TYPE_CURRENT, path) == S_OK
            && Guards(folder, path))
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
        PWSTR known = NULL;
        bool guarded = getKnownFolderPath(*id, KF_FLAG_DONT_VERIFY, NULL, &known) == S_OK && known != NULL
            && Guards(folder, known);
        freeTaskMemory(known);
        if (guarded)
            return true;
    }
    PWSTR profiles = NULL;
    bool guarded = getKnownFolderPath(FOLDERID_UserProfiles, KF_FLAG_DONT_VERIFY, NULL, &profiles) == S_OK
        && profiles != NULL && (Guards(folder, profiles) || GuardsFoldersInside(folder, profiles));
    freeTaskMemory(profiles);
    return guarded;
}

// The forms the folder is compared in: as given, as its path resolves, and
// as the walk's handle holds it.
static void DescribeFolder(CheckedFolder* folder, const WCHAR* fullPath, const WCHAR* extendedPath,
                           HANDLE walkHandle)
{
    folder->fullPath = fullPath;
    folder->walkedPath[0] = 0;
    folder->resolvedPath[0] = 0;
    folder->identityCount = 0;
    if (walkHandle != INVALID_HANDLE_VALUE) {
        ReadFinalPath(walkHandle, folder->walkedPath, kLongestText);
        if (ReadIdentity(walkHandle, &folder->identities[folder->identityCount]))
            ++folder->identityCount;
    }
    HANDLE followed = extendedPath != NULL ? OpenToCompare(extendedPath) : INVALID_HANDLE_VALUE;
    if (followed != INVALID_HANDLE_VALUE) {
        ReadFinalPath(followed, folder->resolvedPath, kLongestText);
        if (ReadIdentity(followed, &folder->identities[folder->identityCount]))
            ++folder->identityCount;
        CloseHandle(followed);
    }
}

bool IsFolderInUseBySystem(const WCHAR* fullPath, const WCHAR* extendedPath, HANDLE walkHandle)
{
    CheckedFolder folder;
    DescribeFolder(&folder, fullPath, extendedPath, walkHandle);

    // A 32-bit system has no WOW64 folder: that call fails, and there is nothing to check.
    WCHAR path[kLongestText];
    if (GuardsReturned(folder, path, GetWindowsDirectoryW(path, kLongestText))
        || GuardsReturned(folder, path, GetSystemDirectoryW(path, kLongestText))
        || GuardsReturned(folder, path, GetSystemWow64DirectoryW(path, kLongestText))
        || GuardsReturned(folder, path, GetTempPathW(kLongestText, path)))
        return true;
    for (const WCHAR* name : kNativeFolderVariables) {
        if (GuardsReturned(folder, path, GetEnvironmentVariableW(name, path, kLongestText)))
            return true;
    }
    for (const WCHAR* name : kNativeFolderValues) {
        if (GuardsValue(folder, HKEY_LOCAL_MACHINE, kCurrentVersionKey, KEY_WOW64_64KEY, name))
            return true;
    }
    for (const WCHAR* name : kTempValues) {
        if (GuardsValue(folder, HKEY_CURRENT_USER, kUserEnvironmentKey, 0, name))
            return true;
    }
    if (GuardsListedProfiles(folder))
        return true;

    HMODULE shell = LoadLibraryW(L"shell32.dll");
    return shell == NULL || GuardsShellFolders(folder, shell);
}
