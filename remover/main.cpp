// remover: the product's uninstall program. Asks Yes/No, deletes the install
// folder's tree as far as it can, removes the product's Uninstall entry and
// names the folder left to delete by hand. Always ends with 0.
#include <windows.h>

#include "ansi.h"
#include "folder.h"
#include "message.h"
#include "tree.h"

static const char kProductName[] = "Quorvane";
static const char kUninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
static const char kUseControlPanel[] =
    "To remove the Quorvane, use Add/Remove Programs from your Control Panel";
static const char kConfirmRemoval[] = "Are you sure you want to remove the Quorvane?";
static const int kFinalMessageCapacity = 520;

// Only an absolute folder below a drive or share root is walked. A root or a
// relative path names no install folder, and walking it would delete data
// that is not the product's.
static bool NamesInstallFolder(const char* folder)
{
    if (!IsPathBelowRoot(folder, IsAnsiLeadByte))
        return false;
    char fullPath[MAX_PATH];
    DWORD length = GetFullPathNameA(folder, sizeof fullPath, fullPath, NULL);
    if (length == 0 || length >= sizeof fullPath)
        return false;
    return IsPathBelowRoot(fullPath, IsAnsiLeadByte);
}

static void RemoveUninstallEntry(void)
{
    HKEY uninstall;
    if (RegOpenKeyA(HKEY_LOCAL_MACHINE, kUninstallKey, &uninstall) != ERROR_SUCCESS)
        return;
    // A missing entry, or one that cannot go, passes in silence.
    RegDeleteKeyA(uninstall, kProductName);
    RegCloseKey(uninstall);
}

static void RunRemoval(const char* folder)
{
    if (lstrlenA(folder) == 0) {
        MessageBoxA(NULL, kUseControlPanel, kProductName, MB_OK);
        return;
    }
    if (MessageBoxA(NULL, kConfirmRemoval, kProductName, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;

    // Whether the tree went is not looked at: the closing message asks the user
    // to delete the folder in every case, as the remover runs from inside it.
    if (NamesInstallFolder(folder))
        DeleteFolderTree(folder);
    RemoveUninstallEntry();

    char message[kFinalMessageCapacity];
    ComposeFinalMessage(folder, message, sizeof message);
    MessageBoxA(NULL, message, kProductName, MB_OK);
}

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR folderArgument, int)
{
    RunRemoval(folderArgument);
    return 0;
}
