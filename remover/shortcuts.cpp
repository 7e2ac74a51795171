#include "shortcuts.h"

#include <shlobj.h>

#include "folder.h"
#include "library.h"
#include "text.h"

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
// Subfolders of Programs that belong to Windows, emptied or not.
static const int kKeptSubfolders[] = {CSIDL_STARTUP, CSIDL_COMMON_STARTUP, CSIDL_ADMINTOOLS, CSIDL_COMMON_ADMINTOOLS};

static const WCHAR kShortcutExtension[] = L".LNK";

struct ShortcutScan {
    const WCHAR* installFolder;
    GetFolderPathFunction getFolderPath;
    CreateInstanceFunction createInstance;
    // The folder being listed; an entry's "\name" is appended and cut off again.
    WCHAR path[kLongestText];
    WCHAR target[kLongestText];
    WCHAR fullTarget[kLongestText];
    WCHAR shellFolder[MAX_PATH];
    WIN32_FIND_DATAW entry;
};

// As the folder checks fold: with the high word zero, CharUpperW maps the one character it is given.
static WCHAR FoldCase(WCHAR unit)
{
    return static_cast<WCHAR>(reinterpret_cast<ULONG_PTR>(CharUpperW(reinterpret_cast<LPWSTR>(unit))));
}

static bool IsShortcutName(const WCHAR* name)
{
    size_t length = TextLength(name);
    if (length < 4)
        return false;
    for (size_t i = 0; i < 4; ++i) {
        if (FoldCase(name[length - 4 + i]) != kShortcutExtension[i])
            return false;
    }
    return true;
}

// The full path of the target of the shortcut whose path scan->path holds,
// into scan->fullTarget; false when it cannot be read or names no file. A new
// link object for each file, so that nothing of a file read before remains.
static bool ReadShortcutTarget(ShortcutScan* scan)
{
    IShellLinkW* link = NULL;
    if (scan->createInstance(kShellLinkClass, NULL, CLSCTX_INPROC_SERVER, kShellLinkInterface,
                             reinterpret_cast<void**>(&link)) != S_OK)
        return false;
    bool read = false;
    IPersistFile* file = NULL;
    if (link->QueryInterface(kPersistFileInterface, reinterpret_cast<void**>(&file)) == S_OK) {
        read = file->Load(scan->path, STGM_READ) == S_OK
            && link->GetPath(scan->target, kLongestText, NULL, 0) == S_OK && scan->target[0] != 0;
        file->Release();
    }
    link->Release();
    if (!read)
        return false;
    // Full, so that a ".." in the target cannot make a path outside look like one inside.
    DWORD length = GetFullPathNameW(scan->target, kLongestText, scan->fullTarget, NULL);
    return length > 0 && length < kLongestText;
}

// Deletes the entry just listed (its path in scan->path) when it is a shortcut
// into the install folder; true when it went.
static bool RemoveIfProductShortcut(ShortcutScan* scan)
{
    if ((scan->entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || !IsShortcutName(scan->entry.cFileName))
        return false;
    return ReadShortcutTarget(scan) && IsSameOrAncestorFolder(scan->installFolder, scan->fullTarget, FoldCase)
        && DeleteFileW(scan->path);
}

// Moves to the next entry of the listing of the folder whose path scan->path
// holds (length units), one that may be joined to it: the entry's path then
// follows in scan->path. search is INVALID_HANDLE_VALUE to start; false at the
// end, the search closed and scan->path cut back to the folder.
static bool NextEntry(ShortcutScan* scan, HANDLE* search, size_t length)
{
    for (;;) {
        scan->path[length] = 0;
        if (*search == INVALID_HANDLE_VALUE) {
            if (!AppendText(scan->path, kLongestText, L"\\*"))
                return false;
            // Long names only: the short ones are never looked at.
            *search = FindFirstFileExW(scan->path, FindExInfoBasic, &scan->entry, FindExSearchNameMatch, NULL, 0);
            scan->path[length] = 0;
            if (*search == INVALID_HANDLE_VALUE)
                return false;
        } else if (!FindNextFileW(*search, &scan->entry)) {
            FindClose(*search);
            return false;
        }
        size_t nameLength = TextLength(scan->entry.cFileName);
        if (IsJoinableName(scan->entry.cFileName, nameLength) && AppendUnits(scan->path, kLongestText, L"\\", 1)
            && AppendUnits(scan->path, kLongestText, scan->entry.cFileName, nameLength))
            return true;
    }
}

// The product's shortcuts directly in the folder whose path scan->path holds
// (length units); true when one of them went.
static bool RemoveShortcutsDirectlyIn(ShortcutScan* scan, size_t length)
{
    bool removed = false;
    HANDLE search = INVALID_HANDLE_VALUE;
    while (NextEntry(scan, &search, length))
        removed = RemoveIfProductShortcut(scan) || removed;
    return removed;
}

static bool IsKeptSubfolder(ShortcutScan* scan)
{
    for (int id : kKeptSubfolders) {
        if (scan->getFolderPath(NULL, id | CSIDL_FLAG_DONT_VERIFY, NULL, SHGFP_TYPE_CURRENT, scan->shellFolder) == S_OK
            && IsSameOrAncestorFolder(scan->path, scan->shellFolder, FoldCase))
            return true;
    }
    return false;
}

// The shell folder's own shortcuts and those of its direct subfolders. A link
// among the subfolders leads elsewhere and is not entered.
static void RemoveShortcutsIn(ShortcutScan* scan, int id, bool removeEmptied)
{
    if (scan->getFolderPath(NULL, id | CSIDL_FLAG_DONT_VERIFY, NULL, SHGFP_TYPE_CURRENT, scan->path) != S_OK)
        return;
    size_t length = TextLength(scan->path);
    HANDLE search = INVALID_HANDLE_VALUE;
    while (NextEntry(scan, &search, length)) {
        DWORD attributes = scan->entry.dwFileAttributes;
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
            // The subfolder's listing overwrites the entry, which was read before.
            if (RemoveShortcutsDirectlyIn(scan, TextLength(scan->path)) && removeEmptied && !IsKeptSubfolder(scan))
                RemoveDirectoryW(scan->path);  // fails, as it should, while anything else is in it
        } else {
            RemoveIfProductShortcut(scan);
        }
    }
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
