// The threat: a Start menu or Desktop changed by its user while an elevated
// remover scans it: a shortcut or subfolder swapped for a link into another
// folder. Every entry is opened by its listed name, checked to be the object
// listed and deleted through that handle. docs/remover-safety.md, "The
// shortcut scan".
#include "shortcuts.h"

#include "final_paths.h"
#include "handles.h"
#include "path_text.h"
#include "scoped.h"
#include "shell_calls.h"
#include "system_folders.h"
#include "text.h"
#include "windows_names.h"

// The shell's link object and the two faces of it that are used; spelled out
// here so that no GUID library is linked.
static const GUID kShellLinkClass = {0x00021401, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
static const GUID kShellLinkInterface = {0x000214F9, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
static const GUID kPersistFileInterface = {0x0000010B, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// Whether a subfolder that the product's shortcuts leave empty goes too.
enum EmptiedSubfolders : BYTE { KEEP_EMPTIED_SUBFOLDERS, REMOVE_EMPTIED_SUBFOLDERS };

// Where installers put shortcuts: the Programs folders have their emptied
// subfolders removed, the Desktops not.
struct ShortcutFolder {
    BYTE id;
    EmptiedSubfolders emptied;
};
static const ShortcutFolder kShortcutFolders[] = {
    {CSIDL_PROGRAMS, REMOVE_EMPTIED_SUBFOLDERS},
    {CSIDL_COMMON_PROGRAMS, REMOVE_EMPTIED_SUBFOLDERS},
    {CSIDL_DESKTOPDIRECTORY, KEEP_EMPTIED_SUBFOLDERS},
    {CSIDL_COMMON_DESKTOPDIRECTORY, KEEP_EMPTIED_SUBFOLDERS},
};

static const WCHAR kShortcutExtension[] = L".LNK";

// The scan acts as the tree walk does: every folder held by its handle,
// every entry opened inside it by its listed name and checked to be the
// object listed, and deleted through that handle. Start menus and desktops
// are the user's to change while an elevated remover runs.
struct ShortcutScan {
    const WCHAR* installFolder;
    ProtectedSet* protectedFolders;
    GetFolderPathFunction getFolderPath;
    CreateInstanceFunction createInstance;
    // One listing for the shell folder, one for the subfolder inside it being looked at.
    alignas(8) BYTE shellFolderBuffer[kListingCapacity];
    alignas(8) BYTE subfolderBuffer[kListingCapacity];
    ListingBuffer shellFolderListing;
    ListingBuffer subfolderListing;
    // Where a handle really is: the final path of the folder being looked at and an entry's.
    FinalPaths finalPaths;
    bool classicDeleteOnly;  // for the shell folder's volume
    bool checkFileNames;     // as the tree walk: where the platform opens a file link's target
    // The shell folder's path, then "\name" of the subfolder being looked at.
    WCHAR path[kLongestText];
    WCHAR linkPath[kLongestText];
    WCHAR target[kLongestText];
    WCHAR fullTarget[kLongestText];
};

static bool IsShortcut(const ListedEntry* entry)
{
    size_t length = entry->length;
    if (length < 4 || (entry->attributes & kKindAttributes))
        return false;
    for (size_t i = 0; i < 4; ++i) {
        if (FoldCase(entry->name[length - 4 + i]) != kShortcutExtension[i])
            return false;
    }
    return true;
}

// The full path of the target of the shortcut held by file, into
// scan->fullTarget; false when it cannot be read or names no file. The shell
// reads it by the path where the handle's file now is. A new link object for
// each file, so that nothing of a file read before remains.
static bool ReadShortcutTarget(ShortcutScan* scan, HANDLE file)
{
    if (!ReadPlainFinalPath(file, scan->linkPath, kLongestText))
        return false;
    ScopedComPointer<IShellLinkW> link;
    ScopedComPointer<IPersistFile> persist;
    if (scan->createInstance(kShellLinkClass, NULL, CLSCTX_INPROC_SERVER, kShellLinkInterface,
                             reinterpret_cast<void**>(link.Receive()))
            != S_OK
        || link.Get()->QueryInterface(kPersistFileInterface, reinterpret_cast<void**>(persist.Receive())) != S_OK
        || persist.Get()->Load(scan->linkPath, STGM_READ) != S_OK
        || link.Get()->GetPath(scan->target, kLongestText, NULL, 0) != S_OK || scan->target[0] == 0)
        return false;
    // Full, so that a ".." in the target cannot make a path outside look like one inside.
    DWORD length = GetFullPathNameW(scan->target, kLongestText, scan->fullTarget, NULL);
    return length > 0 && length < kLongestText;
}

// The shortcut opened into *file, where the platform may have opened a
// link's target instead: only one whose handle sits at the listed name in
// folder. *file holds nothing yet; where this is false, the caller's owner
// closes what it holds.
static bool OpenShortcut(ShortcutScan* scan, const ListingBuffer* listing, HANDLE folder, const ListedEntry* entry,
                         ACCESS_MASK access, ScopedNtHandle* file)
{
    return NT_SUCCESS(OpenListedEntry(&scan->finalPaths, listing, folder, entry, access, FILE_NON_DIRECTORY_FILE,
                                      file->Receive()))
        && (!scan->checkFileNames || IsAtListedPath(&scan->finalPaths, file->Get(), entry));
}

// The listed shortcut leads into the install folder: read through a handle
// that asks for no deletion, which the shell's own open of the file would
// have to share.
static bool IsProductShortcut(ShortcutScan* scan, const ListingBuffer* listing, HANDLE folder)
{
    ScopedNtHandle file;
    return OpenShortcut(scan, listing, folder, &listing->entry, 0, &file) && ReadShortcutTarget(scan, file.Get())
        && IsSameOrAncestorFolder(scan->installFolder, scan->fullTarget, FoldCase);
}

// Deletes the entry that listing gave of folder when it is a shortcut into
// the install folder, through a second handle, checked again to be the file
// listed; true when it went.
static bool RemoveIfProductShortcut(ShortcutScan* scan, const ListingBuffer* listing, HANDLE folder)
{
    if (!IsShortcut(&listing->entry) || !IsProductShortcut(scan, listing, folder))
        return false;
    ScopedNtHandle file;
    return OpenShortcut(scan, listing, folder, &listing->entry, DELETE, &file)
        && DeleteThroughHandle(file.Get(), &scan->classicDeleteOnly);
}

// The product's shortcuts directly in the subfolder held by folder; true when one of them went.
static bool RemoveShortcutsDirectlyIn(ShortcutScan* scan, HANDLE folder)
{
    ListingCursor cursor;
    StartListingCursor(&cursor);
    bool removed = false;
    while (NextListed(&scan->subfolderListing, folder, &cursor))
        removed = RemoveIfProductShortcut(scan, &scan->subfolderListing, folder) || removed;
    return removed;
}

// A subfolder of Programs that stays, emptied or not: one of Windows' own
// names, or a folder in use (Startup, a known folder moved there), by its
// path in scan->path and as subfolder holds it.
static bool IsKeptSubfolder(ShortcutScan* scan, const ListedEntry* entry, HANDLE subfolder)
{
    return IsWindowsProgramsSubfolder(entry->name, entry->length, FoldCase)
        || HoldsFolderInUse(scan->protectedFolders, scan->path, subfolder);
}

// The product's shortcuts in the plain subfolder that listing gave of
// shellFolder, whose path is scan->path cut to length units; the subfolder
// goes too when they emptied it and emptied says so. Deleted through its
// handle, which fails, as it should, while anything else is in it.
static void RemoveShortcutsInSubfolder(ShortcutScan* scan, const ListingBuffer* listing, HANDLE shellFolder,
                                       size_t length, EmptiedSubfolders emptied)
{
    const ListedEntry* entry = &listing->entry;
    ScopedNtHandle subfolder;
    if (!NT_SUCCESS(OpenListedEntry(&scan->finalPaths, listing, shellFolder, entry, DELETE | FILE_LIST_DIRECTORY,
                                    FILE_DIRECTORY_FILE, subfolder.Receive())))
        return;
    WCHAR* path = scan->path;
    path[length] = 0;
    bool named =
        AppendUnits(path, kLongestText, L"\\", 1) && AppendUnits(path, kLongestText, entry->name, entry->length);
    EnterSubfolder(&scan->finalPaths, entry);
    bool removed = RemoveShortcutsDirectlyIn(scan, subfolder.Get());
    LeaveSubfolder(&scan->finalPaths);
    if (removed && emptied == REMOVE_EMPTIED_SUBFOLDERS && named && !IsKeptSubfolder(scan, entry, subfolder.Get()))
        DeleteThroughHandle(subfolder.Get(), &scan->classicDeleteOnly);
}

// The shell folder's own shortcuts and those of its direct subfolders. A link
// among the subfolders leads elsewhere and is not entered.
static void RemoveShortcutsIn(ShortcutScan* scan, const ShortcutFolder& folder)
{
    WCHAR* path = scan->path;
    if (scan->getFolderPath(NULL, folder.id | CSIDL_FLAG_DONT_VERIFY, NULL, SHGFP_TYPE_CURRENT, path) != S_OK
        || !MakeExtendedLengthPath(path, scan->linkPath, kLongestText))
        return;
    // The shell folder itself may be a link (a Desktop moved elsewhere): it is the user's own choice.
    ScopedKernelHandle shellFolder(CreateFileW(scan->linkPath, FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                                               kShareAll, NULL, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, NULL));
    if (!shellFolder.IsValid())
        return;
    scan->classicDeleteOnly = VolumeLacksPosixDelete(shellFolder.Get());
    ReadFolderPath(&scan->finalPaths, shellFolder.Get());
    size_t length = TextLength(path);
    ListingBuffer* listing = &scan->shellFolderListing;
    const ListedEntry* entry = &listing->entry;
    ListingCursor cursor;
    StartListingCursor(&cursor);
    while (NextListed(listing, shellFolder.Get(), &cursor)) {
        // A folder of another kind of reparse point (a synced one) is a plain folder.
        bool plainFolder =
            (entry->attributes & FILE_ATTRIBUTE_DIRECTORY) && !IsLinkTag(entry->attributes, entry->reparseTag);
        if (plainFolder)
            RemoveShortcutsInSubfolder(scan, listing, shellFolder.Get(), length, folder.emptied);
        else
            RemoveIfProductShortcut(scan, listing, shellFolder.Get());
    }
}

void RemoveProductShortcuts(const WCHAR* installFolder, ProtectedSet* protectedFolders)
{
    ShellCalls shell;
    if (!LoadShellCalls(&shell) || shell.initialize == NULL || shell.uninitialize == NULL
        || shell.createInstance == NULL)
        return;
    ScopedCom com(shell.initialize, shell.uninitialize);
    if (!com.Initialized())
        return;
    ShortcutScan scan;
    StartListingBuffer(&scan.shellFolderListing, scan.shellFolderBuffer, kListingCapacity);
    StartListingBuffer(&scan.subfolderListing, scan.subfolderBuffer, kListingCapacity);
    scan.checkFileNames = OpensFollowLinks();
    scan.installFolder = installFolder;
    scan.protectedFolders = protectedFolders;
    scan.getFolderPath = shell.getFolderPath;
    scan.createInstance = shell.createInstance;
    for (const ShortcutFolder& folder : kShortcutFolders)
        RemoveShortcutsIn(&scan, folder);
}
