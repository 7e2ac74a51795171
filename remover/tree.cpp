#include "tree.h"

#include "folder.h"
#include "nt_file.h"

static const ULONG kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
static const ULONG kKindAttributes = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;

void StartFolderWalk(FolderWalk* walk)
{
    walk->listingSize = kListingCapacity;
    walk->depth = 0;
    walk->removedFolder = 0;
    walk->classicDeleteOnly = false;
}

// The system answers this way when it has no POSIX delete, for the call or
// for the file system.
static bool LacksPosixDelete(NTSTATUS status)
{
    return status == kStatusNotImplemented || status == kStatusInvalidInfoClass || status == kStatusInvalidParameter
        || status == kStatusNotSupported || status == kStatusInvalidDeviceRequest;
}

bool DeleteThroughHandle(HANDLE object, bool* classicOnly)
{
    IO_STATUS_BLOCK io;
    // POSIX semantics take the name away at once, so that a file a scanner
    // holds open does not keep its folder. The read-only attribute is honoured.
    if (!*classicOnly) {
        FileDispositionEx posix = {kDispositionDelete | kDispositionPosixSemantics};
        NTSTATUS status = NtSetInformationFile(object, &io, &posix, sizeof posix, kFileDispositionInformationEx);
        if (!LacksPosixDelete(status))
            return NT_SUCCESS(status);
        *classicOnly = true;
    }
    FILE_DISPOSITION_INFORMATION classic;
    classic.DoDeleteFile = TRUE;
    return NT_SUCCESS(NtSetInformationFile(object, &io, &classic, sizeof classic, FileDispositionInformation));
}

// Opens the listed name inside folder, never through a final link. A name
// that is no plain name of this folder is never opened.
static HANDLE OpenEntry(HANDLE folder, const ListedEntry* entry, ACCESS_MASK access, ULONG options)
{
    size_t length = entry->FileNameLength / sizeof(WCHAR);
    if (!IsJoinableName(entry->FileName, length))
        return NULL;
    UNICODE_STRING name;
    name.Buffer = const_cast<PWSTR>(entry->FileName);
    name.Length = name.MaximumLength = static_cast<USHORT>(entry->FileNameLength);
    // Case is not ignored: the name is the one the listing gave.
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, &name, 0, folder, NULL);
    IO_STATUS_BLOCK io;
    HANDLE object;
    options |= FILE_OPEN_REPARSE_POINT | FILE_OPEN_FOR_BACKUP_INTENT | FILE_SYNCHRONOUS_IO_NONALERT;
    NTSTATUS status = NtCreateFile(&object, access | FILE_READ_ATTRIBUTES | SYNCHRONIZE, &attributes, &io, NULL, 0,
                                   kShareAll, FILE_OPEN, options, NULL, 0);
    // A folder that another process holds without sharing its deletion (a
    // current folder, say) is still emptied; it stays itself.
    if (status == kStatusSharingViolation && (options & FILE_DIRECTORY_FILE))
        status = NtCreateFile(&object, (access & ~DELETE) | FILE_READ_ATTRIBUTES | SYNCHRONIZE, &attributes, &io, NULL,
                              0, kShareAll, FILE_OPEN, options, NULL, 0);
    return NT_SUCCESS(status) ? object : NULL;
}

// Where the file system gives no identity, the opened object must sit at the
// folder's own final path under the listed name.
static bool IsAtListedPath(FolderWalk* walk, HANDLE folder, HANDLE object, const ListedEntry* entry)
{
    DWORD flags = FILE_NAME_NORMALIZED | VOLUME_NAME_NT;
    DWORD folderLength = GetFinalPathNameByHandleW(folder, walk->folderPath, kLongestText, flags);
    DWORD entryLength = GetFinalPathNameByHandleW(object, walk->entryPath, kLongestText, flags);
    return folderLength > 0 && folderLength < kLongestText && entryLength > 0 && entryLength < kLongestText
        && IsPathOfEntry(walk->entryPath, walk->folderPath, entry->FileName, entry->FileNameLength / sizeof(WCHAR));
}

// The opened object is the one the listing showed: the same kind (a link
// shows as a link only where the platform did not follow it) and the same
// file identity.
static bool IsListedObject(FolderWalk* walk, HANDLE folder, HANDLE object, const ListedEntry* entry)
{
    IO_STATUS_BLOCK io;
    FileAttributeTag tag;
    if (!NT_SUCCESS(NtQueryInformationFile(object, &io, &tag, sizeof tag, FileAttributeTagInformation))
        || (tag.attributes & kKindAttributes) != (entry->FileAttributes & kKindAttributes))
        return false;
    FILE_INTERNAL_INFORMATION identity;
    if (!NT_SUCCESS(NtQueryInformationFile(object, &io, &identity, sizeof identity, FileInternalInformation)))
        return false;
    if (entry->FileId.QuadPart != 0)
        return identity.IndexNumber.QuadPart == entry->FileId.QuadPart;
    return identity.IndexNumber.QuadPart == 0 && IsAtListedPath(walk, folder, object, entry);
}

HANDLE OpenListedEntry(FolderWalk* walk, HANDLE folder, const ListedEntry* entry, ACCESS_MASK access, ULONG options)
{
    HANDLE object = OpenEntry(folder, entry, access, options);
    if (object != NULL && !IsListedObject(walk, folder, object, entry)) {
        NtClose(object);
        return NULL;
    }
    return object;
}

// A file or a link, deleted through the handle that was checked. Kept out of
// line, so that the walk's own frame stays small.
static __attribute__((noinline)) bool DeleteEntry(FolderWalk* walk, HANDLE folder, const ListedEntry* entry)
{
    // Without POSIX delete, a plain file goes with its open: a name of this
    // folder, opened without following a link, and no second call to the
    // system per file. Read-only or in use, the open fails and the file stays.
    if (walk->classicDeleteOnly && !(entry->FileAttributes & kKindAttributes)) {
        HANDLE file = OpenEntry(folder, entry, DELETE, FILE_NON_DIRECTORY_FILE | FILE_DELETE_ON_CLOSE);
        if (file == NULL)
            return false;
        NtClose(file);
        return true;
    }
    HANDLE object = OpenListedEntry(walk, folder, entry, DELETE, 0);
    if (object == NULL)
        return false;
    bool gone = DeleteThroughHandle(object, &walk->classicDeleteOnly);
    NtClose(object);
    return gone;
}

// A subfolder to walk: the plain folder listed, above the deepest level; NULL
// when it is to stay.
static __attribute__((noinline)) HANDLE OpenSubfolder(FolderWalk* walk, HANDLE folder, const ListedEntry* entry)
{
    if (walk->depth >= kDeepestLevel)
        return NULL;
    return OpenListedEntry(walk, folder, entry, DELETE | FILE_LIST_DIRECTORY, FILE_DIRECTORY_FILE);
}

int DeleteFolderTree(FolderWalk* walk, HANDLE folder)
{
    // Entries that stayed lie before the next one to visit; a listing started
    // again after a descent skips them by count, so none is offered twice.
    ULONG stayed = 0;
    ULONG toSkip = 0;
    BOOLEAN restart = TRUE;
    while (NT_SUCCESS(NtQueryDirectoryFile(folder, NULL, NULL, NULL, &walk->listed, walk->listing, walk->listingSize,
                                           FileIdBothDirectoryInformation, FALSE, NULL, restart))) {
        restart = FALSE;
        for (ULONG offset = 0, next = 1; next != 0 && !restart; offset += next) {
            const ListedEntry* entry = reinterpret_cast<const ListedEntry*>(walk->listing + offset);
            next = entry->NextEntryOffset;
            if (IsDotName(entry->FileName, entry->FileNameLength / sizeof(WCHAR)))
                continue;
            if (toSkip > 0) {
                --toSkip;
                continue;
            }
            bool isFolder = (entry->FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
            // Links are never walked: their files live outside this tree.
            if (!isFolder || (entry->FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
                if (DeleteEntry(walk, folder, entry))
                    continue;
                // A file that stays is offered once and the walk goes on; a
                // link to a folder stops it as any subfolder that stays.
                if (isFolder)
                    return 0;
                ++stayed;
                continue;
            }
            // Removed, yet listed while another holds it: it stays. Windows
            // refuses to open it; Wine opens it, and the walk would go round it for ever.
            LONGLONG identity = entry->FileId.QuadPart;
            if (identity != 0 && identity == walk->removedFolder)
                return 0;
            HANDLE subfolder = OpenSubfolder(walk, folder, entry);
            if (subfolder == NULL)
                return 0;
            ++walk->depth;
            int gone = DeleteFolderTree(walk, subfolder);
            --walk->depth;
            NtClose(subfolder);
            if (!gone)
                return 0;
            walk->removedFolder = identity;
            // The levels below used the listing buffer: list this folder again.
            restart = TRUE;
            toSkip = stayed;
        }
    }
    return DeleteThroughHandle(folder, &walk->classicDeleteOnly);
}

int DeleteFolderTreeFrom(HANDLE folder)
{
    FolderWalk walk;
    StartFolderWalk(&walk);
    return DeleteFolderTree(&walk, folder);
}
