// The threat: an install folder that is a link, or is swapped for one while
// the remover runs elevated, so that its walk lands elsewhere. The folder is
// opened once, inside its parent, without following a link, and decided on
// that handle. docs/remover-safety.md, "Acting only on what was checked" and
// "What Wine does differently".
#include "install_folder.h"

#include <stddef.h>

#include "handles.h"
#include "path_text.h"
#include "scoped.h"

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

// The parent's and the child's final paths, read in the first form in which
// both read, so that the two are compared in one form.
static bool ReadBothFinalPaths(HANDLE parent, HANDLE child, WCHAR* parentPath, WCHAR* childPath)
{
    for (int form = FINAL_PATH_DOS; form != FINAL_PATH_NONE; ++form) {
        FinalPathForm each = static_cast<FinalPathForm>(form);
        if (ReadFinalPathIn(parent, each, parentPath, kLongestText)
            && ReadFinalPathIn(child, each, childPath, kLongestText))
            return true;
    }
    return false;
}

// The child is the entry the parent lists for the name: asked for that one
// name, the listing gives an entry whose long name is the name (as fold
// compares) or whose 8.3 short name is (NTFS and Wine match both, while the
// final path holds the long one); the child has the entry's identity and
// sits at the parent's final path plus its long name. Under Wine, which
// resolves a name from its text at each open, this asks the name once more
// after the child's open: a folder exchanged for a link meanwhile lists as a
// link (a reparse point without a tag, where the handle shows none) or with
// another identity.
static bool IsListedEntry(HANDLE parent, const WCHAR* name, size_t length, HANDLE child, const WCHAR* parentPath,
                          const WCHAR* childPath, UnitFold fold, bool handleShowsLink)
{
    UNICODE_STRING pattern;
    pattern.Buffer = const_cast<PWSTR>(name);
    pattern.Length = pattern.MaximumLength = static_cast<USHORT>(length * sizeof(WCHAR));
    alignas(8) BYTE bytes[sizeof(FILE_ID_BOTH_DIR_INFORMATION) + 256 * sizeof(WCHAR)];
    FILE_ID_BOTH_DIR_INFORMATION* entry = reinterpret_cast<FILE_ID_BOTH_DIR_INFORMATION*>(bytes);
    IO_STATUS_BLOCK io;
    VolumeFileIdentity identity;
    if (!NT_SUCCESS(NtQueryDirectoryFile(parent, NULL, NULL, NULL, &io, bytes, sizeof bytes,
                                         FileIdBothDirectoryInformation, TRUE, &pattern, TRUE))
        || io.Information < offsetof(FILE_ID_BOTH_DIR_INFORMATION, FileName)
        || entry->FileNameLength > io.Information - offsetof(FILE_ID_BOTH_DIR_INFORMATION, FileName)
        || !ReadVolumeIdentity(child, &identity) || identity.index != static_cast<ULONGLONG>(entry->FileId.QuadPart)
        || (IsLinkTag(entry->FileAttributes, entry->EaSize) && !handleShowsLink)
        || !IsPathOfEntry(childPath, parentPath, entry->FileName, entry->FileNameLength / sizeof(WCHAR)))
        return false;
    if (IsPathOfNamedEntry(childPath, parentPath, name, length, fold))
        return true;
    // A name longer than 12 units is no short name: the short name's length tells.
    if (static_cast<size_t>(entry->ShortNameLength) != length * sizeof(WCHAR))
        return false;
    for (size_t i = 0; i < length; ++i) {
        if (FoldCase(entry->ShortName[i]) != FoldCase(name[i]))
            return false;
    }
    return true;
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
    // Unit by unit: lstrcmpW compares as a language sorts, and passes over some characters.
    return ReadFinalPath(first, firstPath, kLongestText) && ReadFinalPath(second, secondPath, kLongestText)
        && CompareStringOrdinal(firstPath, -1, secondPath, -1, FALSE) == CSTR_EQUAL;
}

// Under Wine a handle's final path is the text its open recorded, which an
// exchange made during the open belies: a parent opened through a link that
// was swapped back names the real folder. Every part of a final path is a
// plain folder, so the parent's last part is asked of the folder above it,
// opened afresh: listed there with the parent's identity, and no link.
static bool IsParentListedAbove(HANDLE parent, const WCHAR* parentPath)
{
    WCHAR abovePath[kLongestText];
    const WCHAR* name;
    if (!SplitLastComponent(parentPath, abovePath, kLongestText, &name))
        return true;  // a root: no folder above it to swap it in
    abovePath[1] = L'?';
    ScopedNtHandle above;
    if (!NT_SUCCESS(OpenByName(NULL, abovePath, TextLength(abovePath), OBJ_CASE_INSENSITIVE,
                               FILE_TRAVERSE | FILE_LIST_DIRECTORY, FILE_DIRECTORY_FILE, above.Receive())))
        return false;
    abovePath[1] = L'\\';
    return IsListedEntry(above.Get(), name, TextLength(name), parent, abovePath, parentPath, SameUnit, false);
}

// The kind of what child holds, opened as name inside parent. The final-path
// check is what tells a handle that a platform led through a link. Where
// ntdll is Wine's, an open follows a host link even when told not to, and
// names differing only in case can be two entries: a name there must be the
// final one exactly, or a link to a sibling spelled in another case would
// pass for the folder.
static InstallFolderKind KindOfOpened(HANDLE parent, const WCHAR* name, InstallFolder* folder)
{
    IO_STATUS_BLOCK io;
    FILE_ATTRIBUTE_TAG_INFO tag;
    if (!NT_SUCCESS(NtQueryInformationFile(folder->handle.Get(), &io, &tag, sizeof tag, FileAttributeTagInformation)))
        return INSTALL_FOLDER_LINK;
    if (!(tag.FileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return INSTALL_FOLDER_MISSING;
    WCHAR parentPath[kLongestText];
    WCHAR childPath[kLongestText];
    size_t length = TextLength(name);
    bool wine = OpensFollowLinks();
    UnitFold fold = wine ? SameUnit : FoldCase;
    bool showsLink = IsLinkTag(tag.FileAttributes, tag.ReparseTag);
    // On Windows the handle is the object, and a name the final path holds needs no listing.
    bool atItsPath = ReadBothFinalPaths(parent, folder->handle.Get(), parentPath, childPath)
        && ((!wine && IsPathOfNamedEntry(childPath, parentPath, name, length, fold))
            || (IsListedEntry(parent, name, length, folder->handle.Get(), parentPath, childPath, fold, showsLink)
                && (!wine || IsParentListedAbove(parent, parentPath))));
    if (!atItsPath)
        return INSTALL_FOLDER_LINK;
    // Cloud files, dedup and the like keep a folder's contents: a folder still.
    if (showsLink) {
        folder->handleShowsLink = true;
        return INSTALL_FOLDER_LINK;
    }
    if (!MakePlainPath(childPath, folder->finalPath, kLongestText))
        return INSTALL_FOLDER_LINK;
    return INSTALL_FOLDER_PLAIN;
}

void OpenInstallFolder(const WCHAR* extendedPath, InstallFolder* folder)
{
    folder->kind = INSTALL_FOLDER_MISSING;
    folder->handleShowsLink = false;
    folder->finalPath[0] = 0;
    // The parent in the NT form of its extended path: "\??\" in place of "\\?\".
    WCHAR parentPath[kLongestText];
    const WCHAR* name;
    if (!SplitLastComponent(extendedPath, parentPath, kLongestText, &name))
        return;
    parentPath[1] = L'?';
    ScopedNtHandle parent;
    // Listed only to match a short name to its long one.
    NTSTATUS status = OpenFolder(NULL, parentPath, FILE_TRAVERSE | FILE_LIST_DIRECTORY, 0, parent.Receive());
    if (!NT_SUCCESS(status)) {
        folder->kind = UnopenedKind(status);
        return;
    }
    status =
        OpenFolder(parent.Get(), name, DELETE | FILE_LIST_DIRECTORY, FILE_OPEN_REPARSE_POINT, folder->handle.Receive());
    folder->kind = NT_SUCCESS(status) ? KindOfOpened(parent.Get(), name, folder) : UnopenedKind(status);
}

void CloseInstallFolder(InstallFolder* folder)
{
    folder->handle.Close();
}

bool DeleteInstallLink(InstallFolder* folder)
{
    if (folder->kind != INSTALL_FOLDER_LINK || !folder->handleShowsLink)
        return false;
    bool classicOnly = false;
    return DeleteThroughHandle(folder->handle.Get(), &classicOnly);
}

// The listed file, opened by its listed name inside folder, is the running program's.
static bool IsTheRunningProgram(HANDLE folder, const ListedEntry* entry, HANDLE program)
{
    if (entry->attributes & kKindAttributes)
        return false;
    ScopedNtHandle file;
    return NT_SUCCESS(OpenRelative(folder, entry, 0, FILE_NON_DIRECTORY_FILE, file.Receive()))
        && IsSameFile(file.Get(), program);
}

bool HoldsOnlyTheRunningProgram(HANDLE folder)
{
    WCHAR programPath[kLongestText];
    DWORD length = GetModuleFileNameW(NULL, programPath, kLongestText);
    if (length == 0 || length >= kLongestText)
        return false;
    ScopedKernelHandle program(CreateFileW(programPath, FILE_READ_ATTRIBUTES, kShareAll, NULL, OPEN_EXISTING, 0, NULL));
    if (!program.IsValid())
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
            isProgram = IsTheRunningProgram(folder, &listing.entry, program.Get());
    }
    return entries == 1 && isProgram;
}
