// remover: the product's uninstall program. Asks Yes/No, deletes the install
// folder's tree as far as it can, removes its shortcuts and the product's
// Uninstall entry, and names the folder left to delete by hand. With boxes it
// always ends with 0; silent, its exit code says what became of the folder.
#include <windows.h>

#include "argument.h"
#include "exit_codes.h"
#include "install_folder.h"
#include "message.h"
#include "path_text.h"
#include "product.h"
#include "shortcuts.h"
#include "system_folders.h"
#include "text_ids.h"
#include "trace.h"
#include "tree.h"

// What the check found the folder argument to name.
enum FolderCheck {
    FOLDER_TO_WALK,              // the install folder: a plain folder at its path
    FOLDER_NAMES_NONE,           // no folder exists at that path
    FOLDER_UNOPENED,             // a folder is there, but it could not be opened
    FOLDER_REFUSED_PROTECTED,    // refused: Windows or other programs use it
    FOLDER_REFUSED_NOT_PLAIN,    // refused: a root, or a path the platform would change
    FOLDER_REFUSED_LINK,         // refused: a link, never walked
    FOLDER_REFUSED_NOT_ABSOLUTE  // refused: relative, quoted or a device path
};

// A box with text number id of the string table in the user's language, the
// folder put in where that language places it. LoadStringW picks the table
// by Windows' resource language rules (the user's UI language, its neutral
// language, then English) and, given no room, points to the text in place,
// which is never cut, and gives its length (0: no such text). Nothing is
// shown when the text does not fit.
static int ShowTextBox(UINT id, const WCHAR* folder, UINT style)
{
    const WCHAR* units = NULL;
    int length = LoadStringW(GetModuleHandleW(NULL), id, reinterpret_cast<WCHAR*>(&units), 0);
    TableText pattern = {units, static_cast<size_t>(length)};
    WCHAR text[kBoxTextCapacity];
    if (!ComposeRemoverText(pattern, folder, text, kBoxTextCapacity))
        return 0;
    return MessageBoxW(NULL, text, kProductName, style);
}

static bool ConfirmRemoval(const WCHAR* folder)
{
    return ShowTextBox(TEXT_CONFIRM_REMOVAL, folder, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

// Only a plain absolute folder below a drive or share root is walked, and
// only the folder that the one handle holds. A device path names no install
// folder, yet the user is never told to delete by hand a folder that its
// plain form shows Windows uses. The folder stays open in *install for the
// steps that follow; the protected folders, gathered once right after it is
// open, stay in *protectedFolders for the shortcut scan.
static FolderCheck CheckInstallFolder(const WCHAR* argument, InstallFolder* install, ProtectedSet* protectedFolders)
{
    install->kind = INSTALL_FOLDER_MISSING;
    const WCHAR* path = argument;
    FolderPathForm form = ClassifyFolderPath(argument);
    WCHAR plain[kLongestText];
    bool devicePath =
        form == FOLDER_NOT_ABSOLUTE && IsDevicePath(argument) && MakePlainPath(argument, plain, kLongestText);
    if (devicePath) {
        path = plain;
        form = ClassifyFolderPath(plain);
    }
    if (form == FOLDER_NOT_PLAIN)
        return FOLDER_REFUSED_NOT_PLAIN;
    if (form == FOLDER_NOT_ABSOLUTE)
        return FOLDER_REFUSED_NOT_ABSOLUTE;
    // The extended-length form changes no name on its way and reaches any depth.
    WCHAR fullPath[kLongestText];
    DWORD length = GetFullPathNameW(path, kLongestText, fullPath, NULL);
    if (length == 0 || length >= kLongestText)
        return FOLDER_REFUSED_NOT_ABSOLUTE;
    WCHAR extended[kLongestText];
    if (MakeExtendedLengthPath(fullPath, extended, kLongestText))
        OpenInstallFolder(extended, install);
    if (!GatherProtectedFolders(protectedFolders)
        || IsProtectedFolder(protectedFolders, fullPath, install->handle.Get()))
        return FOLDER_REFUSED_PROTECTED;
    if (devicePath)
        return FOLDER_REFUSED_NOT_ABSOLUTE;
    switch (install->kind) {
    case INSTALL_FOLDER_PLAIN:
        return FOLDER_TO_WALK;
    case INSTALL_FOLDER_LINK:
        return FOLDER_REFUSED_LINK;
    case INSTALL_FOLDER_UNOPENED:
        return FOLDER_UNOPENED;
    default:
        return FOLDER_NAMES_NONE;
    }
}

// True when the tree went: all of it, or all but the running remover, which
// keeps its own file and the folder holding it.
static bool DeleteInstallTree(const InstallFolder& install)
{
    return DeleteFolderTreeFrom(install.handle.Get()) || HoldsOnlyTheRunningProgram(install.handle.Get());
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

// Whether the tree went is not told: the closing message asks the user to
// delete the folder in every case, as the remover runs from inside it. A
// refused folder is not to be deleted by hand either: the user is told why it
// stayed.
static void ShowClosingBox(const WCHAR* folder, FolderCheck check)
{
    if (check == FOLDER_REFUSED_PROTECTED || check == FOLDER_REFUSED_NOT_PLAIN)
        ShowTextBox(TEXT_FOLDER_KEPT, folder, MB_OK | MB_ICONWARNING);
    else
        ShowTextBox(TEXT_DELETE_BY_HAND, folder, MB_OK);
}

static SilentExitCode ExitCodeOf(FolderCheck check, bool treeGone)
{
    switch (check) {
    case FOLDER_TO_WALK:
        return treeGone ? SILENT_TREE_GONE : SILENT_FILES_STAYED;
    case FOLDER_NAMES_NONE:
        return SILENT_NO_FOLDER;
    case FOLDER_UNOPENED:
        return SILENT_FILES_STAYED;
    default:
        return SILENT_REFUSED;
    }
}

#ifdef QUORVANE_TRACE
static const char* const kCheckWords[] = {"folder: to walk",      "folder: names none", "folder: unopened",
                                          "refused: protected",   "refused: not plain", "refused: link",
                                          "refused: not absolute"};
#endif

// The folder checked and, where it is the install folder, its tree and the
// product's shortcuts deleted, or the link it is deleted as a link. Its
// handle closes on return, before the entry goes and the closing box shows.
static FolderCheck RemoveInstallFolder(const WCHAR* folder, bool* treeGone)
{
    InstallFolder install;
    ProtectedSet protectedFolders;
    FolderCheck check = CheckInstallFolder(folder, &install, &protectedFolders);
    TRACE_TEXT(kCheckWords[check], folder);
    if (check == FOLDER_TO_WALK) {
        *treeGone = DeleteInstallTree(install);
        TRACE_TEXT(*treeGone ? "tree: gone" : "tree: stayed", install.finalPath);
        RemoveProductShortcuts(install.finalPath, &protectedFolders);
    } else if (check == FOLDER_REFUSED_LINK) {
        DeleteInstallLink(&install);
    }
    return check;
}

// Silent: no box at all. Yes is taken as given and nothing is said at the
// end; what is deleted is the same as when the user is asked, but the entry
// goes only with the tree, so that the uninstall can be run again.
static int RunRemoval(const WCHAR* folder, bool silent)
{
    if (folder[0] == 0) {
        if (!silent)
            ShowTextBox(TEXT_USE_CONTROL_PANEL, folder, MB_OK);
        return silent ? SILENT_NO_FOLDER : 0;
    }
    if (!silent && !ConfirmRemoval(folder))
        return 0;

    bool treeGone = false;
    FolderCheck check = RemoveInstallFolder(folder, &treeGone);
    SilentExitCode code = ExitCodeOf(check, treeGone);
    if (!silent || code == SILENT_TREE_GONE)
        RemoveUninstallEntry();
    if (!silent)
        ShowClosingBox(folder, check);
    return silent ? code : 0;
}

// "/S FOLDER" is the quiet uninstall that deployment tools run. A folder in
// one pair of quotes is the folder inside them, checked, walked and named as
// such; any other argument is the folder as it stands.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR commandTail, int)
{
    // No "There is no disk in the drive" box from a drive the checks open
    // (an empty card reader or DVD drive): it would block a silent run.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    bool silent;
    const WCHAR* argument = SplitSilentSwitch(commandTail, &silent);
    WCHAR unquoted[kLongestText];
    const WCHAR* folder = UnquoteFolderArgument(argument, unquoted, kLongestText) ? unquoted : argument;
    return RunRemoval(folder, silent);
}
