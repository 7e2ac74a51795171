#include "tree_methods.h"

#include <winternl.h>

#include "nt_file.h"
#include "path_walk.h"
#include "tree.h"

namespace {

const ULONG kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// The walk's own open options and access, so that the floor differs from it
// only in what it decides, never in how it opens.
const ULONG kOpenOptions = FILE_OPEN_REPARSE_POINT | FILE_OPEN_FOR_BACKUP_INTENT | FILE_SYNCHRONOUS_IO_NONALERT;
const ACCESS_MASK kFolderAccess = DELETE | FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
const ACCESS_MASK kFileAccess = DELETE | FILE_READ_ATTRIBUTES | SYNCHRONIZE;

// Opens name inside folder (or, with folder NULL, the full NT path name).
HANDLE Open(HANDLE folder, const std::wstring& name, ACCESS_MASK access, ULONG options)
{
    UNICODE_STRING text;
    text.Buffer = const_cast<PWSTR>(name.c_str());
    text.Length = text.MaximumLength = static_cast<USHORT>(name.size() * sizeof(WCHAR));
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, &text, 0, folder, NULL);
    IO_STATUS_BLOCK io;
    HANDLE object;
    NTSTATUS status =
        NtCreateFile(&object, access, &attributes, &io, NULL, 0, kShareAll, FILE_OPEN, options | kOpenOptions, NULL, 0);
    return NT_SUCCESS(status) ? object : NULL;
}

// The tree's root, opened as the remover opens the install folder: by its
// path, for deletion and listing, never through a link.
HANDLE OpenRoot(const std::wstring& root)
{
    return Open(NULL, L"\\??\\" + root, kFolderAccess, FILE_DIRECTORY_FILE);
}

bool RemoveThrough(HANDLE folder)
{
    FILE_DISPOSITION_INFORMATION disposition;
    disposition.DoDeleteFile = TRUE;
    IO_STATUS_BLOCK io;
    bool gone =
        NT_SUCCESS(NtSetInformationFile(folder, &io, &disposition, sizeof disposition, FileDispositionInformation));
    NtClose(folder);
    return gone;
}

// The remover's DeleteFolderTree, from the root's handle.
bool RunWalk(const TreeMethod& method, const std::wstring& root, const TreeList&)
{
    // Static: the record holds a 64 KB listing buffer.
    static FolderWalk walk;
    HANDLE folder = OpenRoot(root);
    if (folder == NULL)
        return false;
    StartFolderWalk(&walk, folder);
    if (method.setUp != NULL)
        method.setUp(&walk);
    bool gone = DeleteFolderTree(&walk, folder);
    NtClose(folder);
    return gone != 0;
}

// The walk the remover replaced: every entry reached again by its path.
bool RunPathWalk(const TreeMethod&, const std::wstring& root, const TreeList&)
{
    return DeleteFolderTreeByPathAt((L"\\\\?\\" + root).c_str()) != 0;
}

// The least any walk can do with the walk's own calls: the tree listed
// beforehand, each file opened by its name relative to its folder's handle
// and deleted on close, each folder opened the same way and removed through
// its handle once emptied. No listing, no query, no check.
bool RunFloor(const TreeMethod&, const std::wstring& root, const TreeList& list)
{
    std::vector<HANDLE> folders;
    folders.reserve(list.depth + 1);
    HANDLE top = OpenRoot(root);
    if (top == NULL)
        return false;
    folders.push_back(top);
    for (const ListedStep& step : list.steps) {
        if (step.kind == ListedStep::FILE) {
            HANDLE file = Open(folders.back(), step.name, kFileAccess, FILE_NON_DIRECTORY_FILE | FILE_DELETE_ON_CLOSE);
            if (file == NULL)
                return false;
            NtClose(file);
        } else if (step.kind == ListedStep::ENTER) {
            HANDLE folder = Open(folders.back(), step.name, kFolderAccess, FILE_DIRECTORY_FILE);
            if (folder == NULL)
                return false;
            folders.push_back(folder);
        } else {
            bool gone = RemoveThrough(folders.back());
            folders.pop_back();
            if (!gone)
                return false;
        }
    }
    return RemoveThrough(top);
}

// One row a method. The walk with a setting of its record (a check only one
// platform needs, say) is one more row: {L"walk-name", RunWalk, SetUpThatWalk, false}.
const TreeMethod kMethods[] = {
    // The walk as Windows runs it: no file name checked, whatever the
    // platform the bench runs on.
    {L"walk", RunWalk, [](FolderWalk* walk) { walk->checkFileNames = false; }, false},
    // The walk as Wine runs it: every plain file's name checked before it goes.
    {L"walk-wine", RunWalk, [](FolderWalk* walk) { walk->checkFileNames = true; }, false},
    {L"paths", RunPathWalk, NULL, false},
    {L"floor", RunFloor, NULL, true},
};

bool ListFolder(const std::wstring& folder, TreeList* list, size_t depth)
{
    list->depth = depth > list->depth ? depth : list->depth;
    std::vector<std::wstring> subfolders;
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileExW((folder + L"\\*").c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch, NULL,
                                     FIND_FIRST_EX_LARGE_FETCH);
    if (search == INVALID_HANDLE_VALUE)
        return false;
    do {
        std::wstring name = entry.cFileName;
        if (name == L"." || name == L"..")
            continue;
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            subfolders.push_back(name);
        } else {
            list->steps.push_back({ListedStep::FILE, name});
            ++list->files;
        }
    } while (FindNextFileW(search, &entry));
    FindClose(search);
    for (const std::wstring& name : subfolders) {
        list->steps.push_back({ListedStep::ENTER, name});
        ++list->folders;
        if (!ListFolder(folder + L"\\" + name, list, depth + 1))
            return false;
        list->steps.push_back({ListedStep::LEAVE, std::wstring()});
    }
    return true;
}

}  // namespace

const TreeMethod* FindTreeMethod(const std::wstring& name)
{
    for (const TreeMethod& method : kMethods) {
        if (name == method.name)
            return &method;
    }
    return NULL;
}

bool ListTree(const std::wstring& root, TreeList* list)
{
    *list = TreeList();
    return ListFolder(L"\\\\?\\" + root, list, 0);
}
