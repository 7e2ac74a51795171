#include "shortcuts.h"

#include "folder.h"
#include "handles.h"
#include "shell_calls.h"
#include "system_folders.h"
#include "text.h"
#include "windows_names.h"

// The shell's link object and the two faces of it that are used; spelled out
// here so that no GUID library is linked.
static const GUID kShellLinkClass = {0x00021401, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
static const GUID kShellLinkInterface = {0x000214F9, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
static const GUID kPersistFileInterface = {0x0000010B, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// Where installers put shortcuts; the first two, the Programs folders, have
// their emptied subfolders removed.
static const BYTE kShortcutFolders[] = {CSIDL_PROGRAMS, CSIDL_COMMON_PROGRAMS, CSIDL_DESKTOPDIRECTORY,
                                        CSIDL_COMMON_DESKTOPDIRECTORY};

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
    IShellLinkW* link = NULL;
    if (scan->createInstance(kShellLinkClass, NULL, CLSCTX_INPROC_SERVER, kShellLinkInterface,
                             reinterpret_cast<void**>(&link)) != S_OK)
        return false;
    bool read = false;
    IPersistFile* persist = NULL;
    if (link->QueryInterface(kPersistFileInterface, reinterpret_cast<void**>(&persist)) == S_OK) {
        read = persist->Load(scan->linkPath, STGM_READ) == S_OK
            && link->GetPath(scan->target, kLongestText, NULL, 0) == S_OK && scan->target[0] != 0;
        persist->Release();
    }
    link->Release();
    if (!read)
        return false;
    // Full, so that a ".." in the target cannot make a path outside look like one inside.
    DWORD length = GetFullPathNameW(scan->target, kLongestText, scan->fullTarget, NULL);
    return length > 0 && length < kLongestText;
}

// The shortcut opened, where the platform may have opened a link's target
// instead: only one whose handle sits at the listed name in folder.
static HANDLE OpenShortcut(ShortcutScan* scan, const ListingBuffer* listing, HANDLE folder, const ListedEntry* entry,
                           ACCESS_MASK access)
{
    HANDLE file;
    if (!NT_SUCCESS(OpenListedEntry(&scan->finalPaths, listing, folder, entry, access, FILE_NON_DIRECTORY_FILE, &file)))
        return NULL;
    if (scan->checkFileNames && !IsAtListedPath(&scan->finalPaths, file, entry)) {
        NtClose(file);
        return NULL;
    }
    return file;
}

// Deletes the entry that listing gave of folder when it is a shortcut into
// the install folder; true when it went.
static bool RemoveIfProductShortcut(ShortcutScan* scan, const ListingBuffer* listing, HANDLE folder)
{
    const ListedEntry* entry = &listing->entry;
    if (!IsShortcut(entry))
        return false;
    // Read through a handle that asks for no deletion, which the shell's own
    // open of the file would have to share; deleted through a second one,
    // checked again to be the file listed.
    HANDLE file = OpenShortcut(scan, listing, folder, entry, 0);
    if (file == NULL)
        return false;
    bool product = ReadShortcutTarget(scan, file) && IsSameOrAncestorFolder(scan->installFolder, scan->fullTarget, FoldCase);
    NtClose(file);
    file = product ? OpenShortcut(scan, listing, folder, entry, DELETE) : NULL;
    if (file == NULL)
        return false;
    bool removed = DeleteThroughHandle(file, &scan->classicDeleteOnly);
    NtClose(file);
    return removed;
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

// The shell folder's own shortcuts and those of its direct subfolders. A link
// among the subfolders leads elsewhere and is not entered.
static void RemoveShortcutsIn(ShortcutScan* scan, int id, bool removeEmptied)
{
    WCHAR* path = scan->path;
    if (scan->getFolderPath(NULL, id | CSIDL_FLAG_DONT_VERIFY, NULL, SHGFP_TYPE_CURRENT, path) != S_OK
        || !MakeExtendedLengthPath(path, scan->linkPath, kLongestText))
        return;
    // The shell folder itself may be a link (a Desktop moved elsewhere): it is the user's own choice.
    HANDLE shellFolder = CreateFileW(scan->linkPath, FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                                     kShareAll, NULL, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, NULL);
    if (shellFolder == INVALID_HANDLE_VALUE)
        return;
    scan->classicDeleteOnly = VolumeLacksPosixDelete(shellFolder);
    ReadFolderPath(&scan->finalPaths, shellFolder);
    size_t length = TextLength(path);
    ListingBuffer* listing = &scan->shellFolderListing;
    const ListedEntry* entry = &listing->entry;
    ListingCursor cursor;
    StartListingCursor(&cursor);
    while (NextListed(listing, shellFolder, &cursor)) {
        // A folder of another kind of reparse point (a synced one) is a plain folder.
        bool plainFolder = (entry->attributes & FILE_ATTRIBUTE_DIRECTORY) && !IsLinkTag(entry->attributes, entry->reparseTag);
        if (!plainFolder) {
            RemoveIfProductShortcut(scan, listing, shellFolder);
            continue;
        }
        HANDLE subfolder;
        if (!NT_SUCCESS(OpenListedEntry(&scan->finalPaths, listing, shellFolder, entry, DELETE | FILE_LIST_DIRECTORY,
                                        FILE_DIRECTORY_FILE, &subfolder)))
            continue;
        path[length] = 0;
        bool named = AppendUnits(path, kLongestText, L"\\", 1)
            && AppendUnits(path, kLongestText, entry->name, entry->length);
        // Deleted through its handle, which fails, as it should, while anything else is in it.
        EnterSubfolder(&scan->finalPaths, entry);
        bool removed = RemoveShortcutsDirectlyIn(scan, subfolder);
        LeaveSubfolder(&scan->finalPaths);
        if (removed && removeEmptied && named && !IsKeptSubfolder(scan, entry, subfolder))
            DeleteThroughHandle(subfolder, &scan->classicDeleteOnly);
        NtClose(subfolder);
    }
    CloseHandle(shellFolder);
}

void RemoveProductShortcuts(const WCHAR* installFolder, ProtectedSet* protectedFolders)
{
    ShellCalls shell;
    if (!LoadShellCalls(&shell) || shell.initialize == NULL || shell.uninitialize == NULL
        || shell.createInstance == NULL || FAILED(shell.initialize(NULL)))
        return;
    ShortcutScan scan;
    StartListingBuffer(&scan.shellFolderListing, scan.shellFolderBuffer, kListingCapacity);
    StartListingBuffer(&scan.subfolderListing, scan.subfolderBuffer, kListingCapacity);
    scan.checkFileNames = OpensFollowLinks();
    scan.installFolder = installFolder;
    scan.protectedFolders = protectedFolders;
    scan.getFolderPath = shell.getFolderPath;
    scan.createInstance = shell.createInstance;
    for (int i = 0; i < 4; ++i)
        RemoveShortcutsIn(&scan, kShortcutFolders[i], i < 2);
    shell.uninitialize();
}
