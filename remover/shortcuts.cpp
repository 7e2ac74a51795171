#include "shortcuts.h"

#include <shlobj.h>

#include "folder.h"
#include "library.h"
#include "nt_file.h"
#include "system_folders.h"
#include "text.h"
#include "tree.h"
#include "windows_names.h"

typedef HRESULT(WINAPI* GetFolderPathFunction)(HWND, int, HANDLE, DWORD, LPWSTR);
typedef HRESULT(WINAPI* InitializeFunction)(LPVOID);
typedef HRESULT(WINAPI* CreateInstanceFunction)(REFCLSID, LPUNKNOWN, DWORD, REFIID, LPVOID*);
typedef void(WINAPI* UninitializeFunction)(void);

// The shell's link object and the two faces of it that are used; spelled out
// here so that no GUID library is linked.
static const GUID kShellLinkClass = {0x00021401, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
static const GUID kShellLinkInterface = {0x000214F9, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
static const GUID kPersistFileInterface = {0x0000010B, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// Where installers put shortcuts; the first two, the Programs folders, have
// their emptied subfolders removed.
static const int kShortcutFolders[] = {CSIDL_PROGRAMS, CSIDL_COMMON_PROGRAMS, CSIDL_DESKTOPDIRECTORY,
                                       CSIDL_COMMON_DESKTOPDIRECTORY};

static const WCHAR kShortcutExtension[] = L".LNK";

// The scan acts as the tree walk does: every folder held by its handle,
// every entry opened inside it by its listed name and checked to be the
// object listed, and deleted through that handle. Start menus and desktops
// are the user's to change while an elevated remover runs.
struct ShortcutScan {
    const WCHAR* installFolder;
    GetFolderPathFunction getFolderPath;
    CreateInstanceFunction createInstance;
    FolderWalk walk;  // its buffer lists the shell folder, its fields serve the checks
    alignas(8) BYTE subfolderListing[kListingCapacity];
    // The shell folder's path, then "\name" of the subfolder being looked at.
    WCHAR path[kLongestText];
    WCHAR linkPath[kLongestText];
    WCHAR target[kLongestText];
    WCHAR fullTarget[kLongestText];
    WCHAR shellFolder[MAX_PATH];
};

// One folder's listing through its handle, an entry at a time.
struct Listing {
    HANDLE folder;
    BYTE* buffer;
    const ListedEntry* entry;  // NULL before the first
    bool started;
};

static size_t NameLength(const ListedEntry* entry)
{
    return entry->FileNameLength / sizeof(WCHAR);
}

// The next entry that is not "." or ".."; NULL at the end.
static const ListedEntry* NextListed(Listing* listing)
{
    for (;;) {
        if (listing->entry != NULL && listing->entry->NextEntryOffset != 0) {
            listing->entry = reinterpret_cast<const ListedEntry*>(reinterpret_cast<const BYTE*>(listing->entry)
                                                                  + listing->entry->NextEntryOffset);
        } else {
            IO_STATUS_BLOCK io;
            if (!NT_SUCCESS(NtQueryDirectoryFile(listing->folder, NULL, NULL, NULL, &io, listing->buffer,
                                                 kListingCapacity, FileIdBothDirectoryInformation, FALSE, NULL,
                                                 !listing->started)))
                return NULL;
            listing->started = true;
            listing->entry = reinterpret_cast<const ListedEntry*>(listing->buffer);
        }
        if (!IsDotName(listing->entry->FileName, NameLength(listing->entry)))
            return listing->entry;
    }
}

// As the folder checks fold: with the high word zero, CharUpperW maps the one character it is given.
static WCHAR FoldCase(WCHAR unit)
{
    return static_cast<WCHAR>(reinterpret_cast<ULONG_PTR>(CharUpperW(reinterpret_cast<LPWSTR>(unit))));
}

static bool IsShortcut(const ListedEntry* entry)
{
    size_t length = NameLength(entry);
    if (length < 4 || (entry->FileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
        return false;
    for (size_t i = 0; i < 4; ++i) {
        if (FoldCase(entry->FileName[length - 4 + i]) != kShortcutExtension[i])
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
    DWORD length = GetFinalPathNameByHandleW(file, scan->target, kLongestText, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0 || length >= kLongestText || !MakePlainPath(scan->target, scan->linkPath, kLongestText))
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
    length = GetFullPathNameW(scan->target, kLongestText, scan->fullTarget, NULL);
    return length > 0 && length < kLongestText;
}

// Deletes the listed entry of folder when it is a shortcut into the install
// folder; true when it went.
static bool RemoveIfProductShortcut(ShortcutScan* scan, HANDLE folder, const ListedEntry* entry)
{
    if (!IsShortcut(entry))
        return false;
    // Read through a handle that asks for no deletion, which the shell's own
    // open of the file would have to share; deleted through a second one,
    // checked again to be the file listed.
    HANDLE file = OpenListedEntry(&scan->walk, folder, entry, 0, FILE_NON_DIRECTORY_FILE);
    if (file == NULL)
        return false;
    bool product = ReadShortcutTarget(scan, file) && IsSameOrAncestorFolder(scan->installFolder, scan->fullTarget, FoldCase);
    NtClose(file);
    file = product ? OpenListedEntry(&scan->walk, folder, entry, DELETE, FILE_NON_DIRECTORY_FILE) : NULL;
    if (file == NULL)
        return false;
    bool removed = DeleteThroughHandle(file, &scan->walk.classicDeleteOnly);
    NtClose(file);
    return removed;
}

// The product's shortcuts directly in the subfolder held by folder; true when one of them went.
static bool RemoveShortcutsDirectlyIn(ShortcutScan* scan, HANDLE folder)
{
    Listing listing = {folder, scan->subfolderListing, NULL, false};
    bool removed = false;
    while (const ListedEntry* entry = NextListed(&listing))
        removed = RemoveIfProductShortcut(scan, folder, entry) || removed;
    return removed;
}

// A subfolder of Programs that stays, emptied or not: one of Windows' own
// names, or a folder in use (Startup, a known folder moved there), by its
// path in scan->path and as subfolder holds it.
static bool IsKeptSubfolder(ShortcutScan* scan, const ListedEntry* entry, HANDLE subfolder)
{
    return IsWindowsProgramsSubfolder(entry->FileName, NameLength(entry), FoldCase)
        || HoldsFolderInUse(scan->path, subfolder);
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
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL, OPEN_EXISTING,
                                     FILE_FLAG_BACKUP_SEMANTICS, NULL);
    if (shellFolder == INVALID_HANDLE_VALUE)
        return;
    size_t length = TextLength(path);
    Listing listing = {shellFolder, scan->walk.listing, NULL, false};
    while (const ListedEntry* entry = NextListed(&listing)) {
        bool plainFolder = (entry->FileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            && !(entry->FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
        if (!plainFolder) {
            RemoveIfProductShortcut(scan, shellFolder, entry);
            continue;
        }
        HANDLE subfolder = OpenListedEntry(&scan->walk, shellFolder, entry, DELETE | FILE_LIST_DIRECTORY,
                                           FILE_DIRECTORY_FILE);
        if (subfolder == NULL)
            continue;
        path[length] = 0;
        bool named = AppendUnits(path, kLongestText, L"\\", 1)
            && AppendUnits(path, kLongestText, entry->FileName, NameLength(entry));
        // Deleted through its handle, which fails, as it should, while anything else is in it.
        if (RemoveShortcutsDirectlyIn(scan, subfolder) && removeEmptied && named
            && !IsKeptSubfolder(scan, entry, subfolder))
            DeleteThroughHandle(subfolder, &scan->walk.classicDeleteOnly);
        NtClose(subfolder);
    }
    CloseHandle(shellFolder);
}

void RemoveProductShortcuts(const WCHAR* installFolder)
{
    HMODULE shell = LoadLibraryW(L"shell32.dll");
    HMODULE com = LoadLibraryW(L"ole32.dll");
    if (shell == NULL || com == NULL)
        return;
    InitializeFunction initialize = reinterpret_cast<InitializeFunction>(FindFunction(com, "CoInitialize"));
    UninitializeFunction uninitialize = reinterpret_cast<UninitializeFunction>(FindFunction(com, "CoUninitialize"));
    ShortcutScan scan;
    StartFolderWalk(&scan.walk);
    scan.installFolder = installFolder;
    scan.getFolderPath = reinterpret_cast<GetFolderPathFunction>(FindFunction(shell, "SHGetFolderPathW"));
    scan.createInstance = reinterpret_cast<CreateInstanceFunction>(FindFunction(com, "CoCreateInstance"));
    if (initialize == NULL || uninitialize == NULL || scan.getFolderPath == NULL || scan.createInstance == NULL
        || FAILED(initialize(NULL)))
        return;
    for (int i = 0; i < 4; ++i)
        RemoveShortcutsIn(&scan, kShortcutFolders[i], i < 2);
    uninitialize();
}
