#include "install_folder.h"

#include "folder.h"
#include "handles.h"

// A folder by its name as the user typed it: matched as the file system matches names.
static NTSTATUS OpenFolder(HANDLE folder, const WCHAR* name, ACCESS_MASK access, ULONG options, HANDLE* opened)
{
    return OpenByName(folder, name, TextLength(name), OBJ_CASE_INSENSITIVE, access, options | FILE_DIRECTORY_FILE,
                      opened);
}

// The answers that say the path names nothing to open as a folder.
static bool NamesNoFolder(NTSTATUS status)
{
    return status == STATUS_OBJECT_NAME_NOT_FOUND || status == STATUS_OBJECT_PATH_NOT_FOUND
        || status == STATUS_NOT_A_DIRECTORY || status == STATUS_NO_SUCH_FILE || status == STATUS_OBJECT_NAME_INVALID;
}

static InstallFolderKind UnopenedKind(NTSTATUS status)
{
    return NamesNoFolder(status) ? INSTALL_FOLDER_MISSING : INSTALL_FOLDER_UNOPENED;
}

static WCHAR SameUnit(WCHAR unit)
{
    return unit;
}

// Where ntdll is Wine's, an open follows a host link even when told not to,
// and names differing only in case can be two entries. A name there must be
// the final one exactly, or a link to a sibling spelled in another case would
// pass for the folder.
static UnitFold NameFold(void)
{
    return OpensFollowLinks() ? SameUnit : FoldCase;
}

// The kind of what child holds, opened as name inside parent. The final-path
// check is what tells a handle that a platform led through a link.
static InstallFolderKind KindOfOpened(HANDLE parent, const WCHAR* name, InstallFolder* folder)
{
    IO_STATUS_BLOCK io;
    FILE_ATTRIBUTE_TAG_INFO tag;
    if (!NT_SUCCESS(NtQueryInformationFile(folder->handle, &io, &tag, sizeof tag, FileAttributeTagInformation)))
        return INSTALL_FOLDER_LINK;
    if (!(tag.FileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return INSTALL_FOLDER_MISSING;
    WCHAR parentPath[kLongestText];
    WCHAR childPath[kLongestText];
    bool atItsPath = ReadFinalPath(parent, parentPath, kLongestText)
        && ReadFinalPath(folder->handle, childPath, kLongestText)
        && IsPathOfNamedEntry(childPath, parentPath, name, TextLength(name), NameFold());
    if (!atItsPath)
        return INSTALL_FOLDER_LINK;
    // Cloud files, dedup and the like keep a folder's contents: a folder still.
    if (IsLinkTag(tag.FileAttributes, tag.ReparseTag)) {
        folder->handleShowsLink = true;
        return INSTALL_FOLDER_LINK;
    }
    if (!MakePlainPath(childPath, folder->finalPath, kLongestText))
        return INSTALL_FOLDER_LINK;
    return INSTALL_FOLDER_PLAIN;
}

void OpenInstallFolder(const WCHAR* extendedPath, InstallFolder* folder)
{
    folder->handle = INVALID_HANDLE_VALUE;
    folder->kind = INSTALL_FOLDER_MISSING;
    folder->handleShowsLink = false;
    folder->finalPath[0] = 0;
    // The parent in the NT form of its extended path: "\??\" in place of "\\?\".
    WCHAR parentPath[kLongestText];
    const WCHAR* name;
    if (!SplitLastComponent(extendedPath, parentPath, kLongestText, &name))
        return;
    parentPath[1] = L'?';
    HANDLE parent;
    NTSTATUS status = OpenFolder(NULL, parentPath, FILE_TRAVERSE, 0, &parent);
    if (!NT_SUCCESS(status)) {
        folder->kind = UnopenedKind(status);
        return;
    }
    HANDLE child;
    status = OpenFolder(parent, name, DELETE | FILE_LIST_DIRECTORY, FILE_OPEN_REPARSE_POINT, &child);
    if (NT_SUCCESS(status)) {
        folder->handle = child;
        folder->kind = KindOfOpened(parent, name, folder);
    } else {
        folder->kind = UnopenedKind(status);
    }
    NtClose(parent);
}

void CloseInstallFolder(InstallFolder* folder)
{
    if (folder->handle != INVALID_HANDLE_VALUE)
        NtClose(folder->handle);
    folder->handle = INVALID_HANDLE_VALUE;
}

bool DeleteInstallLink(InstallFolder* folder)
{
    if (folder->kind != INSTALL_FOLDER_LINK || !folder->handleShowsLink)
        return false;
    bool classicOnly = false;
    return DeleteThroughHandle(folder->handle, &classicOnly);
}

// Two handles on one file: the same identity, or where the file system gives
// none, the same final path.
static bool IsSameFile(HANDLE first, HANDLE second)
{
    VolumeFileIdentity one, other;
    if (ReadVolumeIdentity(first, &one) && ReadVolumeIdentity(second, &other))
        return IsSameVolumeFile(one, other);
    WCHAR firstPath[kLongestText];
    WCHAR secondPath[kLongestText];
    return ReadFinalPath(first, firstPath, kLongestText) && ReadFinalPath(second, secondPath, kLongestText)
        && lstrcmpW(firstPath, secondPath) == 0;
}

// The listed file, opened by its listed name inside folder, is the running program's.
static bool IsTheRunningProgram(HANDLE folder, const ListedEntry* entry, HANDLE program)
{
    if (entry->attributes & kKindAttributes)
        return false;
    HANDLE file;
    if (!NT_SUCCESS(OpenRelative(folder, entry, 0, FILE_NON_DIRECTORY_FILE, &file)))
        return false;
    bool same = IsSameFile(file, program);
    NtClose(file);
    return same;
}

bool HoldsOnlyTheRunningProgram(HANDLE folder)
{
    WCHAR programPath[kLongestText];
    DWORD length = GetModuleFileNameW(NULL, programPath, kLongestText);
    if (length == 0 || length >= kLongestText)
        return false;
    HANDLE program = CreateFileW(programPath, FILE_READ_ATTRIBUTES, kShareAll, NULL, OPEN_EXISTING, 0, NULL);
    if (program == INVALID_HANDLE_VALUE)
        return false;
    // A few entries are enough to tell: more than one is already too many.
    alignas(8) BYTE bytes[4096];
    ListingBuffer listing;
    StartListingBuffer(&listing, bytes, sizeof bytes);
    ListingCursor cursor;
    StartListingCursor(&cursor);
    size_t entries = 0;
    bool isProgram = false;
    while (entries <= 1 && NextListed(&listing, folder, &cursor)) {
        if (++entries == 1)
            isProgram = IsTheRunningProgram(folder, &listing.entry, program);
    }
    CloseHandle(program);
    return entries == 1 && isProgram;
}
