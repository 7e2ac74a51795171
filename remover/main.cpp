// remover: the product's uninstall program. Asks Yes/No, deletes the install
// folder's tree as far as it can, removes the product's Uninstall entry and
// names the folder left to delete by hand. Always ends with 0.
#include <windows.h>

#include "folder.h"
#include "message.h"
#include "shortcuts.h"
#include "system_folders.h"
#include "tree.h"

static const WCHAR kProductName[] = L"Quorvane";
// The product's subkey of the Uninstall key, named by the product name.
static const WCHAR kProductEntry[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quorvane";
static const WCHAR kUseControlPanel[] = L"To remove the Quorvane, use Add/Remove Programs from your Control Panel";
static const WCHAR kConfirmRemoval[] = L"Are you sure you want to remove the Quorvane?";

enum RemovalOutcome {
    FOLDER_OFFERED,  // walked as far as it goes, or named nothing the walk could find
    FOLDER_KEPT      // refused: Windows or other programs use it, or it is not a plain path
};

// The install folder, opened once and never through a final link: the checks
// and the walk act on this handle, not on the path again. Another process
// holding the folder without sharing its deletion still lets it be emptied.
static HANDLE OpenInstallFolder(const WCHAR* extendedPath)
{
    const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT;
    const DWORD access = FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES;
    HANDLE folder = CreateFileW(extendedPath, access | DELETE, kShareAll, NULL, OPEN_EXISTING, flags, NULL);
    if (folder == INVALID_HANDLE_VALUE && GetLastError() == ERROR_SHARING_VIOLATION)
        folder = CreateFileW(extendedPath, access, kShareAll, NULL, OPEN_EXISTING, flags, NULL);
    return folder;
}

// A plain folder is walked; a link is deleted as a link where the handle shows
// one. Wine follows a host link even when told not to: its handle then holds
// the target, and only the path's own attributes still show the link.
static void DeleteInstallTree(HANDLE folder, const WCHAR* extendedPath)
{
    FILE_ATTRIBUTE_TAG_INFO tag;
    if (!GetFileInformationByHandleEx(folder, FileAttributeTagInfo, &tag, sizeof tag)
        || !(tag.FileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return;
    if (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        bool classicOnly = false;
        DeleteThroughHandle(folder, &classicOnly);
        return;
    }
    DWORD attributes = GetFileAttributesW(extendedPath);
    if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        DeleteFolderTreeFrom(folder);
}

// A plain absolute folder: refused when Windows or other programs use it,
// otherwise walked when walk is set. The walk takes the full path in
// extended-length form, so no name is changed on its way and any depth is reached.
static RemovalOutcome DeletePlainFolder(const WCHAR* folder, bool walk)
{
    WCHAR fullPath[kLongestText];
    DWORD length = GetFullPathNameW(folder, kLongestText, fullPath, NULL);
    if (length == 0 || length >= kLongestText)
        return FOLDER_OFFERED;
    WCHAR extended[kLongestText];
    bool reachable = MakeExtendedLengthPath(fullPath, extended, kLongestText);
    HANDLE handle = reachable ? OpenInstallFolder(extended) : INVALID_HANDLE_VALUE;
    RemovalOutcome outcome = FOLDER_OFFERED;
    if (IsProtectedFolder(fullPath, handle))
        outcome = FOLDER_KEPT;
    else if (walk && handle != INVALID_HANDLE_VALUE) {
        DeleteInstallTree(handle, extended);
        // Only a folder that was walked: any other would match shortcuts not the product's.
        RemoveProductShortcuts(fullPath);
    }
    if (handle != INVALID_HANDLE_VALUE)
        CloseHandle(handle);
    return outcome;
}

// Only a plain absolute folder below a drive or share root is walked. A
// device path names no install folder, yet the user is never told to delete
// by hand a folder that its plain form shows Windows uses.
static RemovalOutcome DeleteInstallFolder(const WCHAR* folder)
{
    FolderKind kind = ClassifyFolderArgument(folder);
    if (kind == FOLDER_NOT_PLAIN)
        return FOLDER_KEPT;
    if (kind == FOLDER_BELOW_ROOT)
        return DeletePlainFolder(folder, true);
    WCHAR plain[kLongestText];
    if (!IsDevicePath(folder) || !MakePlainPath(folder, plain, kLongestText))
        return FOLDER_OFFERED;
    kind = ClassifyFolderArgument(plain);
    if (kind == FOLDER_NOT_PLAIN)
        return FOLDER_KEPT;
    return kind == FOLDER_BELOW_ROOT ? DeletePlainFolder(plain, false) : FOLDER_OFFERED;
}

// Either registry view may hold the entry: a 32-bit installer writes the
// 32-bit one, a 64-bit installer the 64-bit one. On 32-bit Windows both flags
// name the one view, and the second deletion finds nothing. A missing entry,
// or one that cannot go, passes in silence.
static void RemoveUninstallEntry(void)
{
    RegDeleteKeyExW(HKEY_LOCAL_MACHINE, kProductEntry, KEY_WOW64_32KEY, 0);
    RegDeleteKeyExW(HKEY_LOCAL_MACHINE, kProductEntry, KEY_WOW64_64KEY, 0);
}

// Silent: no box at all. Yes is taken as given and nothing is said at the
// end; what is deleted and what is kept is the same as when the user is asked.
static void RunRemoval(const WCHAR* folder, bool silent)
{
    if (lstrlenW(folder) == 0) {
        if (!silent)
            MessageBoxW(NULL, kUseControlPanel, kProductName, MB_OK);
        return;
    }
    if (!silent && MessageBoxW(NULL, kConfirmRemoval, kProductName, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;

    // Whether the tree went is not looked at: the closing message asks the user
    // to delete the folder in every case, as the remover runs from inside it.
    RemovalOutcome outcome = DeleteInstallFolder(folder);
    RemoveUninstallEntry();
    if (silent)
        return;

    // A refused folder is not to be deleted by hand either: the user is told why it stayed.
    WCHAR message[kFinalMessageCapacity];
    if (outcome == FOLDER_KEPT) {
        if (ComposeFolderKeptMessage(folder, message, kFinalMessageCapacity))
            MessageBoxW(NULL, message, kProductName, MB_OK | MB_ICONWARNING);
    } else if (ComposeFinalMessage(folder, message, kFinalMessageCapacity)) {
        MessageBoxW(NULL, message, kProductName, MB_OK);
    }
}

// "/S FOLDER" is the quiet uninstall that deployment tools run. A folder in
// one pair of quotes is the folder inside them, checked, walked and named as
// such; any other argument is the folder as it stands.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR commandTail, int)
{
    bool silent;
    const WCHAR* argument = SplitSilentSwitch(commandTail, &silent);
    WCHAR unquoted[kLongestText];
    const WCHAR* folder = UnquoteFolderArgument(argument, unquoted, kLongestText) ? unquoted : argument;
    RunRemoval(folder, silent);
    return 0;
}
