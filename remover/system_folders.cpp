#include "system_folders.h"

#include "handles.h"

#include <initguid.h>
#include <knownfolders.h>
#include <shlobj.h>

#include "folder.h"
#include "shell_calls.h"
#include "text.h"
#include "windows_names.h"

// Windows' own folders, refused with everything below them: the Windows
// folder and both Start Menus (whose Programs folders the shortcut scan
// looks into, never the walk).
static const BYTE kWindowsOwnShellFolders[] = {CSIDL_WINDOWS, CSIDL_STARTMENU, CSIDL_COMMON_STARTMENU};
// Folders whose "Microsoft" subfolder is Windows' own, refused the same way.
static const BYTE kMicrosoftFolderParents[] = {CSIDL_APPDATA, CSIDL_LOCAL_APPDATA, CSIDL_COMMON_APPDATA};
static const WCHAR kMicrosoftFolder[] = L"\\Microsoft";
// All of them: the two Windows folder calls, the shell's three, the four "Microsoft" folders.
const int kMostWindowsOwnFolders = 2 + sizeof kWindowsOwnShellFolders / sizeof kWindowsOwnShellFolders[0]
    + sizeof kMicrosoftFolderParents / sizeof kMicrosoftFolderParents[0] + 1;

// Folders of the user and of all users, by their shell numbers, refused
// with every folder above them. The x86 and the native Program Files: a
// 32-bit program is told the x86 ones here. The known-folder manager names
// these too, where it is there; this list stands alone where it is not.
// Each number fits a byte, and a table of bytes is a quarter of one of ints.
static const BYTE kShellFolders[] = {
    CSIDL_WINDOWS, CSIDL_SYSTEM, CSIDL_SYSTEMX86,
    CSIDL_PROGRAM_FILES, CSIDL_PROGRAM_FILESX86, CSIDL_PROGRAM_FILES_COMMON, CSIDL_PROGRAM_FILES_COMMONX86,
    CSIDL_COMMON_APPDATA, CSIDL_PROFILE, CSIDL_DESKTOPDIRECTORY, CSIDL_PERSONAL, CSIDL_MYMUSIC,
    CSIDL_MYPICTURES, CSIDL_MYVIDEO, CSIDL_FAVORITES, CSIDL_APPDATA, CSIDL_LOCAL_APPDATA, CSIDL_STARTMENU,
    CSIDL_STARTUP, CSIDL_TEMPLATES, CSIDL_COMMON_DESKTOPDIRECTORY, CSIDL_COMMON_DOCUMENTS,
    CSIDL_COMMON_STARTMENU, CSIDL_COMMON_STARTUP, CSIDL_ADMINTOOLS, CSIDL_COMMON_ADMINTOOLS,
};

// Those that have no shell number.
static const KNOWNFOLDERID* const kKnownFolders[] = {
    &FOLDERID_Downloads, &FOLDERID_SavedGames, &FOLDERID_LocalAppDataLow, &FOLDERID_Public,
    &FOLDERID_PublicDownloads, &FOLDERID_UserProgramFiles,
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
// Below HKEY_USERS\<SID>, where that user's hive is loaded.
static const WCHAR kUserShellFoldersKey[] = L"\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
// The longest name a registry key or value can have, and its terminator.
const DWORD kLongestRegistryName = 16384;

// The folder being checked, in each form it is compared in.
struct CheckedFolder {
    const WCHAR* fullPath;
    WCHAR finalPath[kLongestText];  // where the handle really is; empty without one
    VolumeFileIdentity identity;
    bool hasIdentity;
    // The identities of Windows' own folders, met on the way, for the folders above this one.
    VolumeFileIdentity windowsOwn[kMostWindowsOwnFolders];
    int windowsOwnCount;
};

// Opened only to be compared, links followed: nothing is ever done through it.
static HANDLE OpenToCompare(const WCHAR* extendedPath)
{
    return CreateFileW(extendedPath, FILE_READ_ATTRIBUTES, kShareAll, NULL, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS, NULL);
}

static bool LiesAboveOrIs(const CheckedFolder& folder, const WCHAR* usedFolder)
{
    return IsSameOrAncestorFolder(folder.fullPath, usedFolder, FoldCase)
        || IsSameOrAncestorFolder(folder.finalPath, usedFolder, FoldCase);
}

static bool LiesBelowOrIs(const CheckedFolder& folder, const WCHAR* ownFolder)
{
    return IsSameOrAncestorFolder(ownFolder, folder.fullPath, FoldCase)
        || (folder.finalPath[0] != 0 && IsSameOrAncestorFolder(ownFolder, folder.finalPath, FoldCase));
}

// The two rules, each as a folder is named and as it resolves: a folder that
// Windows or a program uses protects the folder at or above it; one of
// Windows' own protects the folder at or below it (whole).
static bool LiesByRule(const CheckedFolder& folder, const WCHAR* other, bool whole)
{
    return whole ? LiesBelowOrIs(folder, other) : LiesAboveOrIs(folder, other);
}

// other protects the folder by the rule; one that cannot be opened is
// compared as named. Where it does not, the identity of a used folder is
// compared with the folder's; that of one of Windows' own is given back in
// *ownIdentity (*identified), where wanted, for the folders above the checked one.
static bool ProtectsByRule(const CheckedFolder& folder, const WCHAR* other, bool whole, bool wantIdentity,
                           VolumeFileIdentity* ownIdentity, bool* identified)
{
    *identified = false;
    if (other[0] == 0)
        return false;
    if (LiesByRule(folder, other, whole))
        return true;
    WCHAR extended[kLongestText];
    if (!MakeExtendedLengthPath(other, extended, kLongestText))
        return false;
    HANDLE opened = OpenToCompare(extended);
    if (opened == INVALID_HANDLE_VALUE)
        return false;
    WCHAR resolved[kLongestText];
    bool protects = ReadPlainFinalPath(opened, resolved, kLongestText) && LiesByRule(folder, resolved, whole);
    if (!protects && wantIdentity && ReadVolumeIdentity(opened, ownIdentity)) {
        if (whole)
            *identified = true;
        else
            protects = IsSameVolumeFile(folder.identity, *ownIdentity);
    }
    CloseHandle(opened);
    return protects;
}

static bool Protects(const CheckedFolder& folder, const WCHAR* usedFolder)
{
    VolumeFileIdentity identity;
    bool identified;
    return ProtectsByRule(folder, usedFolder, false, folder.hasIdentity, &identity, &identified);
}

// A system call's folder, of the length the call returned: none when that is
// 0 (the call failed) or as large as the field (it did not fit).
static bool ProtectsReturned(const CheckedFolder& folder, const WCHAR* usedFolder, DWORD length)
{
    return length > 0 && length < kLongestText && Protects(folder, usedFolder);
}

// Its identity is kept for the folders above the checked one (HasWindowsOwnFolderAbove).
static bool ProtectsWhole(CheckedFolder* folder, const WCHAR* ownFolder)
{
    VolumeFileIdentity identity;
    bool identified;
    bool protects = ProtectsByRule(*folder, ownFolder, true, folder->windowsOwnCount < kMostWindowsOwnFolders,
                                   &identity, &identified);
    if (identified)
        folder->windowsOwn[folder->windowsOwnCount++] = identity;
    return protects;
}

static bool ProtectsWholeReturned(CheckedFolder* folder, const WCHAR* ownFolder, DWORD length)
{
    return length > 0 && length < kLongestText && ProtectsWhole(folder, ownFolder);
}

static bool IsWindowsOwnIdentity(const CheckedFolder& folder, const VolumeFileIdentity& identity)
{
    for (int i = 0; i < folder.windowsOwnCount; ++i) {
        if (IsSameVolumeFile(folder.windowsOwn[i], identity))
            return true;
    }
    return false;
}

// The folder and each folder above it, as its final path names them, by
// identity against Windows' own: another spelling of one folder (a share of
// the same volume, a second mount of it) gives other text but the same
// identity. An identity tells only "the same folder"; which folder lies
// inside which only a path tells, so the handle's final path is climbed,
// never the argument. A folder above that cannot be opened, or has no
// identity, is left to the comparison of paths.
static bool HasWindowsOwnFolderAbove(const CheckedFolder& folder)
{
    if (folder.windowsOwnCount == 0)
        return false;
    if (folder.hasIdentity && IsWindowsOwnIdentity(folder, folder.identity))
        return true;
    WCHAR above[kLongestText];
    if (folder.finalPath[0] == 0 || !CopyText(above, kLongestText, folder.finalPath))
        return false;
    size_t length = TextLength(above);
    for (;;) {
        while (length > 0 && above[length - 1] != L'\\')
            --length;
        if (length <= 1)
            return false;
        above[--length] = 0;
        // A drive or server alone ("C:", "\\server") has no extended form: the root is not climbed past.
        WCHAR extended[kLongestText];
        if (!MakeExtendedLengthPath(above, extended, kLongestText))
            return false;
        HANDLE handle = OpenToCompare(extended);
        if (handle == INVALID_HANDLE_VALUE)
            continue;
        VolumeFileIdentity identity;
        bool own = ReadVolumeIdentity(handle, &identity) && IsWindowsOwnIdentity(folder, identity);
        CloseHandle(handle);
        if (own)
            return true;
    }
}

// At or below one of Windows' own folders.
static bool LiesInWindowsOwnFolder(CheckedFolder* folder, const ShellCalls& shell)
{
    WCHAR path[kLongestText];
    // Both: a program that does not declare itself aware of Terminal Services
    // is told a Windows folder of its user's own there.
    if (ProtectsWholeReturned(folder, path, GetSystemWindowsDirectoryW(path, kLongestText))
        || ProtectsWholeReturned(folder, path, GetWindowsDirectoryW(path, kLongestText)))
        return true;
    for (int id : kWindowsOwnShellFolders) {
        if (shell.getFolderPath(NULL, id | CSIDL_FLAG_DONT_VERIFY, NULL, SHGFP_TYPE_CURRENT, path) == S_OK
            && ProtectsWhole(folder, path))
            return true;
    }
    for (int id : kMicrosoftFolderParents) {
        if (shell.getFolderPath(NULL, id | CSIDL_FLAG_DONT_VERIFY, NULL, SHGFP_TYPE_CURRENT, path) == S_OK
            && AppendText(path, kLongestText, kMicrosoftFolder) && ProtectsWhole(folder, path))
            return true;
    }
    PWSTR lowFolder = NULL;
    if (shell.getKnownFolderPath != NULL
        && shell.getKnownFolderPath(FOLDERID_LocalAppDataLow, KF_FLAG_DONT_VERIFY, NULL, &lowFolder) == S_OK
        && lowFolder != NULL) {
        bool protects = CopyText(path, kLongestText, lowFolder) && AppendText(path, kLongestText, kMicrosoftFolder)
            && ProtectsWhole(folder, path);
        shell.freeTaskMemory(lowFolder);
        if (protects)
            return true;
    }
    return HasWindowsOwnFolderAbove(*folder);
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

static bool ProtectsValue(const CheckedFolder& folder, HKEY root, const WCHAR* keyName, REGSAM view,
                          const WCHAR* valueName)
{
    WCHAR value[kLongestText];
    return ReadFolderValue(root, keyName, view, valueName, value, kLongestText) && Protects(folder, value);
}

// One "%NAME%" of a stored value, as this process's environment has it.
static bool ExpandFromEnvironment(const WCHAR* variable, size_t count, WCHAR* field, size_t capacity)
{
    WCHAR name[kLongestText];
    WCHAR expanded[kLongestText];
    if (!CopyText(name, kLongestText, L"") || !AppendUnits(name, kLongestText, variable, count))
        return false;
    DWORD length = ExpandEnvironmentStringsW(name, expanded, kLongestText);
    return length > 0 && length <= kLongestText && AppendText(field, capacity, expanded);
}

// The shell folders of the user whose hive is loaded as HKEY_USERS\sid, as
// that user set them: a Documents moved elsewhere is that user's Documents
// still, and "%USERPROFILE%" in it is that user's profile, not the one of
// the account the remover runs as (an administrator's, or SYSTEM's).
static bool ProtectsUserShellFolders(const CheckedFolder& folder, const WCHAR* sid, const WCHAR* profile)
{
    WCHAR keyName[kLongestRegistryName + sizeof kUserShellFoldersKey / sizeof kUserShellFoldersKey[0]];
    HKEY key;
    if (!CopyText(keyName, sizeof keyName / sizeof keyName[0], sid)
        || !AppendText(keyName, sizeof keyName / sizeof keyName[0], kUserShellFoldersKey)
        || RegOpenKeyExW(HKEY_USERS, keyName, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return false;
    bool protects = false;
    WCHAR name[kLongestRegistryName];
    WCHAR stored[kLongestText];
    WCHAR value[kLongestText];
    for (DWORD index = 0; !protects; ++index) {
        DWORD nameLength = kLongestRegistryName;
        DWORD type = REG_NONE;
        DWORD size = sizeof stored - sizeof stored[0];
        LONG result = RegEnumValueW(key, index, name, &nameLength, NULL, &type, reinterpret_cast<BYTE*>(stored), &size);
        // Longer than any path: no folder.
        if (result == ERROR_MORE_DATA)
            continue;
        if (result != ERROR_SUCCESS)
            break;
        if (type != REG_SZ && type != REG_EXPAND_SZ)
            continue;
        stored[size / sizeof stored[0]] = 0;
        bool read = type == REG_SZ
            ? CopyText(value, kLongestText, stored)
            : ExpandUserFolderValue(stored, profile, FoldCase, ExpandFromEnvironment, value, kLongestText);
        protects = read && Protects(folder, value);
    }
    RegCloseKey(key);
    return protects;
}

// Every user's profile, as the machine lists them, whoever runs the remover,
// and the shell folders of each whose hive is loaded.
static bool ProtectsListedProfiles(const CheckedFolder& folder)
{
    HKEY profiles;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kProfileListKey, 0, KEY_ENUMERATE_SUB_KEYS | KEY_WOW64_64KEY, &profiles)
        != ERROR_SUCCESS)
        return false;
    bool protects = false;
    WCHAR sid[kLongestRegistryName];
    WCHAR profile[kLongestText];
    for (DWORD index = 0; !protects; ++index) {
        DWORD length = kLongestRegistryName;
        LONG result = RegEnumKeyExW(profiles, index, sid, &length, NULL, NULL, NULL, NULL);
        if (result == ERROR_MORE_DATA)
            continue;
        if (result != ERROR_SUCCESS)
            break;
        protects = ReadFolderValue(profiles, sid, KEY_WOW64_64KEY, L"ProfileImagePath", profile, kLongestText)
            && (Protects(folder, profile) || ProtectsUserShellFolders(folder, sid, profile));
    }
    RegCloseKey(profiles);
    return protects;
}

// Every folder directly inside the profiles folder: other users' profiles too.
static bool ProtectsFoldersInside(const CheckedFolder& folder, const WCHAR* parent)
{
    WCHAR path[kLongestText];
    if (!CopyText(path, kLongestText, parent) || !AppendText(path, kLongestText, L"\\*"))
        return false;
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileExW(path, FindExInfoBasic, &entry, FindExSearchLimitToDirectories, NULL, 0);
    if (search == INVALID_HANDLE_VALUE)
        return false;
    bool protects = false;
    do {
        const WCHAR* name = entry.cFileName;
        size_t length = TextLength(name);
        if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || !IsJoinableName(name, length))
            continue;
        path[TextLength(parent)] = 0;
        protects = AppendText(path, kLongestText, L"\\") && AppendText(path, kLongestText, name)
            && Protects(folder, path);
    } while (!protects && FindNextFileW(search, &entry));
    FindClose(search);
    return protects;
}

// One folder the known-folder manager lists; one without a path (a virtual
// folder, or one this system lacks) protects nothing.
static bool ProtectsKnownFolder(const CheckedFolder& folder, IKnownFolderManager* manager, REFKNOWNFOLDERID id,
                                FreeTaskMemoryFunction freeTaskMemory)
{
    IKnownFolder* known = NULL;
    if (manager->GetFolder(id, &known) != S_OK || known == NULL)
        return false;
    PWSTR path = NULL;
    bool protects = known->GetPath(KF_FLAG_DONT_VERIFY, &path) == S_OK && path != NULL && Protects(folder, path);
    freeTaskMemory(path);
    known->Release();
    return protects;
}

// Every folder the system registers, those a later Windows or a program adds
// included. Where the manager cannot be had, the lists above stand alone.
static bool ProtectsKnownFolders(const CheckedFolder& folder, const ShellCalls& shell)
{
    if (shell.initialize == NULL || shell.createInstance == NULL || shell.uninitialize == NULL)
        return false;
    HRESULT initialized = shell.initialize(NULL);
    bool protects = false;
    IKnownFolderManager* manager = NULL;
    if (shell.createInstance(CLSID_KnownFolderManager, NULL, CLSCTX_INPROC_SERVER, IID_IKnownFolderManager,
                             reinterpret_cast<void**>(&manager))
            == S_OK
        && manager != NULL) {
        KNOWNFOLDERID* ids = NULL;
        UINT count = 0;
        if (manager->GetFolderIds(&ids, &count) == S_OK && ids != NULL) {
            for (UINT i = 0; i < count && !protects; ++i)
                protects = ProtectsKnownFolder(folder, manager, ids[i], shell.freeTaskMemory);
        }
        shell.freeTaskMemory(ids);
        manager->Release();
    }
    // Another mode already set on this thread still lets the manager be made, and needs no undoing.
    if (SUCCEEDED(initialized))
        shell.uninitialize();
    return protects;
}

static bool ProtectsShellFolders(const CheckedFolder& folder, const ShellCalls& shell)
{
    WCHAR path[MAX_PATH];
    for (int id : kShellFolders) {
        // A folder that this system does not have is skipped.
        if (shell.getFolderPath(NULL, id | CSIDL_FLAG_DONT_VERIFY, NULL, SHGFP_TYPE_CURRENT, path) == S_OK
            && Protects(folder, path))
            return true;
    }
    // Windows before Vista has neither these folders nor the calls.
    if (shell.getKnownFolderPath == NULL)
        return false;
    for (const KNOWNFOLDERID* id : kKnownFolders) {
        PWSTR known = NULL;
        bool protects = shell.getKnownFolderPath(*id, KF_FLAG_DONT_VERIFY, NULL, &known) == S_OK && known != NULL
            && Protects(folder, known);
        shell.freeTaskMemory(known);
        if (protects)
            return true;
    }
    PWSTR profiles = NULL;
    bool protects = shell.getKnownFolderPath(FOLDERID_UserProfiles, KF_FLAG_DONT_VERIFY, NULL, &profiles) == S_OK
        && profiles != NULL && (Protects(folder, profiles) || ProtectsFoldersInside(folder, profiles));
    shell.freeTaskMemory(profiles);
    return protects || ProtectsKnownFolders(folder, shell);
}

// At or above a folder in use.
static bool HoldsUsedFolder(const CheckedFolder& folder, const ShellCalls& shell)
{
    // A 32-bit system has no WOW64 folder: that call fails, and there is nothing to check.
    WCHAR path[kLongestText];
    if (ProtectsReturned(folder, path, GetWindowsDirectoryW(path, kLongestText))
        || ProtectsReturned(folder, path, GetSystemDirectoryW(path, kLongestText))
        || ProtectsReturned(folder, path, GetSystemWow64DirectoryW(path, kLongestText))
        || ProtectsReturned(folder, path, GetTempPathW(kLongestText, path)))
        return true;
    for (const WCHAR* name : kNativeFolderVariables) {
        if (ProtectsReturned(folder, path, GetEnvironmentVariableW(name, path, kLongestText)))
            return true;
    }
    for (const WCHAR* name : kNativeFolderValues) {
        if (ProtectsValue(folder, HKEY_LOCAL_MACHINE, kCurrentVersionKey, KEY_WOW64_64KEY, name))
            return true;
    }
    for (const WCHAR* name : kTempValues) {
        if (ProtectsValue(folder, HKEY_CURRENT_USER, kUserEnvironmentKey, 0, name))
            return true;
    }
    return ProtectsListedProfiles(folder) || ProtectsShellFolders(folder, shell);
}

// The forms the folder is compared in: as given, and where its handle really
// is. False when the handle cannot say where it is.
static bool DescribeFolder(CheckedFolder* folder, const WCHAR* fullPath, HANDLE handle)
{
    folder->fullPath = fullPath;
    folder->finalPath[0] = 0;
    folder->hasIdentity = false;
    folder->windowsOwnCount = 0;
    if (handle == INVALID_HANDLE_VALUE)
        return true;
    folder->hasIdentity = ReadVolumeIdentity(handle, &folder->identity);
    return ReadPlainFinalPath(handle, folder->finalPath, kLongestText);
}

// Without the shell's folder call the folders cannot be told, and nothing is
// walked. Windows before Vista has no SHGetKnownFolderPath, and then needs no
// ole32 for it.
static bool StartCheck(CheckedFolder* checked, ShellCalls* shell, const WCHAR* fullPath, HANDLE folder)
{
    return DescribeFolder(checked, fullPath, folder) && LoadShellCalls(shell)
        && (shell->getKnownFolderPath == NULL || shell->freeTaskMemory != NULL);
}

bool IsProtectedFolder(const WCHAR* fullPath, HANDLE folder)
{
    CheckedFolder checked;
    ShellCalls shell;
    return !StartCheck(&checked, &shell, fullPath, folder) || LiesInWindowsOwnFolder(&checked, shell)
        || HoldsUsedFolder(checked, shell);
}

bool HoldsFolderInUse(const WCHAR* fullPath, HANDLE folder)
{
    CheckedFolder checked;
    ShellCalls shell;
    return !StartCheck(&checked, &shell, fullPath, folder) || HoldsUsedFolder(checked, shell);
}
