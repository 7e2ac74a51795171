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
static const WCHAR kUninstallKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
static const WCHAR kUseControlPanel[] = L"To remove the Quorvane, use Add/Remove Programs from your Control Panel";
static const WCHAR kConfirmRemoval[] = L"Are you sure you want to remove the Quorvane?";

enum RemovalOutcome {
    FOLDER_OFFERED,  // walked as far as it goes, or named nothing the walk could find
    FOLDER_KEPT      // refused: Windows or other programs use it, or it is not a plain path
};

// Only a plain absolute folder below a drive or share root, used by no one
// else, is walked. The walk takes the full path in extended-length form, so
// no name is changed on its way and any depth is reached.
static RemovalOutcome DeleteInstallFolder(const WCHAR* folder)
{
    FolderKind kind = ClassifyFolderArgument(folder);
    if (kind == FOLDER_NOT_PLAIN)
        return FOLDER_KEPT;
    if (kind != FOLDER_BELOW_ROOT)
        return FOLDER_OFFERED;
    WCHAR fullPath[kLongestText];
    DWORD length = GetFullPathNameW(folder, kLongestText, fullPath, NULL);
    if (length == 0 || length >= kLongestText)
        return FOLDER_OFFERED;
    WCHAR extended[kLongestText];
    bool reachable = MakeExtendedLengthPath(fullPath, extended, kLongestText);
    if (IsFolderInUseBySystem(fullPath, reachable ? extended : NULL))
        return FOLDER_KEPT;
    if (reachable) {
        DeleteFolderTreeAt(extended);
        // Only a folder that was walked: any other would match shortcuts not the product's.
        RemoveProductShortcuts(fullPath);
    }
    return FOLDER_OFFERED;
}

static void RemoveUninstallEntry(void)
{
    HKEY uninstall;
    if (RegOpenKeyW(HKEY_LOCAL_MACHINE, kUninstallKey, &uninstall) != ERROR_SUCCESS)
        return;
    // A missing entry, or one that cannot go, passes in silence.
    RegDeleteKeyW(uninstall, kProductName);
    RegCloseKey(uninstall);
}

static void RunRemoval(const WCHAR* folder)
{
    if (lstrlenW(folder) == 0) {
        MessageBoxW(NULL, kUseControlPanel, kProductName, MB_OK);
        return;
    }
    if (MessageBoxW(NULL, kConfirmRemoval, kProductName, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;

    // Whether the tree went is not looked at: the closing message asks the user
    // to delete the folder in every case, as the remover runs from inside it.
    RemovalOutcome outcome = DeleteInstallFolder(folder);
    RemoveUninstallEntry();

    // A refused folder is not to be deleted by hand either: the user is told why it stayed.
    WCHAR message[kFinalMessageCapacity];
    if (outcome == FOLDER_KEPT) {
        if (ComposeFolderKeptMessage(folder, message, kFinalMessageCapacity))
            MessageBoxW(NULL, message, kProductName, MB_OK | MB_ICONWARNING);
    } else if (ComposeFinalMessage(folder, message, kFinalMessageCapacity)) {
        MessageBoxW(NULL, message, kProductName, MB_OK);
    }
}

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR folderArgument, int)
{
    RunRemoval(folderArgument);
    return 0;
}
