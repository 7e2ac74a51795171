// The threat: a walk tricked into deleting outside its folder, by a link or
// a name swapped between the listing and the open (CVE-2022-21658 in Rust's
// remove_dir_all). Every open is relative to the folder that listed the name,
// never follows a link, and the object opened must be the one listed; every
// delete goes through that handle. docs/remover-safety.md, "Acting only on
// what was checked".
#include "handles.h"

#include <stddef.h>

#include "final_paths.h"
#include "library.h"
#include "path_text.h"
#include "scoped.h"

WCHAR FoldCase(WCHAR unit)
{
    return static_cast<WCHAR>(reinterpret_cast<ULONG_PTR>(CharUpperW(reinterpret_cast<LPWSTR>(unit))));
}

bool IsLinkTag(ULONG attributes, ULONG reparseTag)
{
    return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) && (reparseTag == 0 || IsReparseTagNameSurrogate(reparseTag));
}

bool IsNoIdentity(const FileIdentity& identity)
{
    const ULONGLONG none = ~0ULL;
    return (identity.high == 0 && (identity.low == 0 || identity.low == none))
        || (identity.high == none && identity.low == none);
}

static bool SameIdentity(const FileIdentity& a, const FileIdentity& b)
{
    return a.low == b.low && a.high == b.high;
}

// The system answers this way when it lacks an information class, for the
// call or for the file system (STATUS_INVALID_LEVEL from some SMB servers).
static bool LacksClass(NTSTATUS status)
{
    return status == STATUS_NOT_IMPLEMENTED || status == STATUS_INVALID_INFO_CLASS || status == STATUS_INVALID_PARAMETER
        || status == STATUS_NOT_SUPPORTED || status == STATUS_INVALID_DEVICE_REQUEST || status == STATUS_INVALID_LEVEL;
}

// The 128-bit id's bytes, low first: the two words as x86 holds them.
static FileIdentity IdentityOfBytes(const BYTE* bytes)
{
    FileIdentity identity;
    __builtin_memcpy(&identity, bytes, sizeof identity);
    return identity;
}

bool ReadVolumeIdentity(HANDLE object, VolumeFileIdentity* identity)
{
    BY_HANDLE_FILE_INFORMATION information;
    if (!GetFileInformationByHandle(object, &information))
        return false;
    identity->volume = information.dwVolumeSerialNumber;
    identity->index = (static_cast<ULONGLONG>(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
    return identity->index != 0 && identity->index != ~0ULL;
}

bool IsSameVolumeFile(const VolumeFileIdentity& a, const VolumeFileIdentity& b)
{
    return a.volume == b.volume && a.index == b.index;
}

const WCHAR* ReadObjectName(HANDLE object, BYTE* field, ULONG capacity)
{
    ULONG returned;
    if (!NT_SUCCESS(NtQueryObject(object, ObjectNameInformation, field, capacity - sizeof(WCHAR), &returned)))
        return NULL;
    UNICODE_STRING* name = reinterpret_cast<UNICODE_STRING*>(field);
    WCHAR* end = name->Buffer + name->Length / sizeof(WCHAR);
    if (name->Buffer == NULL || reinterpret_cast<BYTE*>(name->Buffer) < field
        || reinterpret_cast<BYTE*>(end + 1) > field + capacity)
        return NULL;
    *end = 0;
    return name->Buffer;
}

// Wine's GetFinalPathNameByHandleW gives the object name with "\\?\" for
// "\??\" (Wine names every file "\??\X:\..." or "\??\unix\..."); read here
// into the whole field, and moved to its start (forward: the name lies after
// its counted string's header).
static bool ReadWineObjectPath(HANDLE object, WCHAR* field, DWORD capacity)
{
    const WCHAR* name =
        OpensFollowLinks() ? ReadObjectName(object, reinterpret_cast<BYTE*>(field), capacity * sizeof(WCHAR)) : NULL;
    if (name == NULL)
        return false;
    size_t i = 0;
    do
        field[i] = name[i];
    while (name[i++] != 0);
    field[1] = L'\\';
    return true;
}

bool ReadFinalPathIn(HANDLE object, FinalPathForm form, WCHAR* field, DWORD capacity)
{
    if (form == FINAL_PATH_OBJECT)
        return ReadWineObjectPath(object, field, capacity);
    DWORD volume = form == FINAL_PATH_DOS ? VOLUME_NAME_DOS : VOLUME_NAME_NT;
    DWORD length = GetFinalPathNameByHandleW(object, field, capacity, FILE_NAME_NORMALIZED | volume);
    return length > 0 && length < capacity;
}

bool ReadFinalPath(HANDLE object, WCHAR* field, DWORD capacity)
{
    for (int form = FINAL_PATH_DOS; form != FINAL_PATH_NONE; ++form) {
        if (ReadFinalPathIn(object, static_cast<FinalPathForm>(form), field, capacity))
            return true;
    }
    return false;
}

bool ReadPlainFinalPath(HANDLE object, WCHAR* field, DWORD capacity)
{
    WCHAR final[kLongestText];
    if (ReadFinalPath(object, final, kLongestText) && MakePlainPath(final, field, capacity))
        return true;
    if (capacity > 0)
        field[0] = 0;
    return false;
}

void StartListingBuffer(ListingBuffer* listing, BYTE* bytes, ULONG capacity)
{
    listing->bytes = bytes;
    listing->capacity = capacity;
    listing->listingClass = kFileIdExtdDirectoryInformation;
}

void StartListingCursor(ListingCursor* cursor)
{
    cursor->position = kBufferUsedUp;
    cursor->restart = TRUE;
    cursor->resumeAt = 0;
}

// An entry in one word, to find it again in a listing started anew: its
// name (32-bit FNV-1a, in the high half) and its identity, since Wine lists
// a file link with its target's identity, and hard links share one. Never 0.
static ULONGLONG KeyOf(const ListedEntry& entry)
{
    ULONG name = 2166136261UL;
    for (size_t i = 0; i < entry.length; ++i)
        name = (name ^ entry.name[i]) * 16777619UL;
    ULONGLONG key = (static_cast<ULONGLONG>(name) << 32) ^ entry.identity.low ^ (entry.identity.high << 1);
    return key != 0 ? key : 1;
}

// The entry at offset, in the one form both listing classes give; false
// where it does not lie whole within the bytes the listing wrote. Both
// classes lay out the fields up to EaSize alike.
static bool ReadEntry(ListingBuffer* listing, ULONG offset, ULONG* next)
{
    ListedEntry* entry = &listing->entry;
    const BYTE* raw = listing->bytes + offset;
    const FILE_ID_BOTH_DIR_INFORMATION* both = reinterpret_cast<const FILE_ID_BOTH_DIR_INFORMATION*>(raw);
    const FILE_ID_EXTD_DIR_INFO* extended = reinterpret_cast<const FILE_ID_EXTD_DIR_INFO*>(raw);
    bool extendedClass = listing->listingClass == kFileIdExtdDirectoryInformation;
    ULONG fixed =
        extendedClass ? offsetof(FILE_ID_EXTD_DIR_INFO, FileName) : offsetof(FILE_ID_BOTH_DIR_INFORMATION, FileName);
    if (offset >= listing->filled || listing->filled - offset < fixed)
        return false;
    *next = both->NextEntryOffset;
    entry->length = both->FileNameLength / sizeof(WCHAR);
    entry->attributes = both->FileAttributes;
    entry->name = reinterpret_cast<const WCHAR*>(raw + fixed);
    if (extendedClass) {
        entry->reparseTag = extended->ReparsePointTag;
        entry->identity = IdentityOfBytes(extended->FileId.Identifier);
    } else {
        // EaSize holds the tag of a reparse point.
        entry->reparseTag = (both->FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ? both->EaSize : 0;
        entry->identity.low = static_cast<ULONGLONG>(both->FileId.QuadPart);
        entry->identity.high = 0;
    }
    return entry->length <= (listing->filled - offset - fixed) / sizeof(WCHAR);
}

// A listing call; its entries are read only as far as it says it wrote
// (IO_STATUS_BLOCK.Information): a success that wrote nothing ends the
// listing, as the buffer then holds an earlier call's entries.
static NTSTATUS ListInto(ListingBuffer* listing, HANDLE folder, BOOLEAN restart)
{
    IO_STATUS_BLOCK io;
    NTSTATUS status;
    for (;;) {
        status = NtQueryDirectoryFile(folder, NULL, NULL, NULL, &io, listing->bytes, listing->capacity,
                                      listing->listingClass, FALSE, NULL, restart);
        // Wine and older systems have no 128-bit ids in listings: the 64-bit
        // ones for the rest of the run.
        if (!restart || !LacksClass(status) || listing->listingClass != kFileIdExtdDirectoryInformation)
            break;
        listing->listingClass = FileIdBothDirectoryInformation;
    }
    listing->filled = NT_SUCCESS(status) && io.Information <= listing->capacity ? io.Information : 0;
    return listing->filled != 0 ? status : STATUS_NO_MORE_FILES;
}

bool NextListed(ListingBuffer* listing, HANDLE folder, ListingCursor* cursor)
{
    for (;;) {
        if (cursor->position == kBufferUsedUp) {
            if (!NT_SUCCESS(ListInto(listing, folder, cursor->restart)))
                return false;
            cursor->restart = FALSE;
            cursor->position = 0;
        }
        ULONG next;
        if (!ReadEntry(listing, cursor->position, &next))
            return false;
        // A listing that ends its buffer on this entry goes on with the next call.
        cursor->position = next == 0 ? kBufferUsedUp : cursor->position + next;
        const ListedEntry* entry = &listing->entry;
        if (IsDotName(entry->name, entry->length))
            continue;
        if (cursor->resumeAt != 0) {
            if (KeyOf(*entry) != cursor->resumeAt)
                continue;
            cursor->resumeAt = 0;
        }
        return true;
    }
}

// Out of line: the walk calls it on every level, whose frame would hold its copy of the listing's record.
__attribute__((noinline)) void GoOnAfterSubfolder(const ListingBuffer* listing, ListingCursor* cursor)
{
    if (cursor->position == kBufferUsedUp) {
        cursor->restart = FALSE;
        return;
    }
    ListingBuffer following = *listing;
    ULONG next;
    // An entry that does not lie whole in the buffer can be met by no key: the rest of the folder stays.
    cursor->resumeAt = ReadEntry(&following, cursor->position, &next) ? KeyOf(following.entry) : ~0ULL;
    cursor->restart = TRUE;
    cursor->position = kBufferUsedUp;
}

NTSTATUS OpenByName(HANDLE folder, const WCHAR* name, size_t length, ULONG nameAttributes, ACCESS_MASK access,
                    ULONG options, HANDLE* object)
{
    if (length * sizeof(WCHAR) > 0xFFFE)
        return STATUS_NAME_TOO_LONG;
    UNICODE_STRING unicodeName;
    unicodeName.Buffer = const_cast<PWSTR>(name);
    unicodeName.Length = unicodeName.MaximumLength = static_cast<USHORT>(length * sizeof(WCHAR));
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, &unicodeName, nameAttributes, folder, NULL);
    IO_STATUS_BLOCK io;
    // No backup intent: a folder opens without it, and it would only matter
    // with the backup privilege enabled, which the remover never asks for.
    options |= FILE_SYNCHRONOUS_IO_NONALERT;
    access |= FILE_READ_ATTRIBUTES | SYNCHRONIZE;
    // Written only on success: a caller's owner that holds nothing keeps nothing.
    HANDLE opened;
    for (;;) {
        NTSTATUS status =
            NtCreateFile(&opened, access, &attributes, &io, NULL, 0, kShareAll, FILE_OPEN, options, NULL, 0);
        if (NT_SUCCESS(status))
            *object = opened;
        if (status != STATUS_SHARING_VIOLATION || !(options & FILE_DIRECTORY_FILE) || !(access & DELETE))
            return status;
        access &= ~DELETE;
    }
}

NTSTATUS OpenRelative(HANDLE folder, const ListedEntry* entry, ACCESS_MASK access, ULONG options, HANDLE* object)
{
    if (!IsJoinableName(entry->name, entry->length))
        return STATUS_OBJECT_NAME_INVALID;
    // Case is not ignored: the name is the one the listing gave.
    return OpenByName(folder, entry->name, entry->length, 0, access, options | FILE_OPEN_REPARSE_POINT, object);
}

// The identity of the object behind handle, of the width the listing gives.
// Where the 128-bit query is missing (a file system or a filter that lists
// class 60 but lacks FileIdInformation), the 64-bit one: an id that does not
// fit 64 bits is then all ones or another number, and matches no listed one.
static bool ReadIdentity(const ListingBuffer* listing, HANDLE object, FileIdentity* identity)
{
    IO_STATUS_BLOCK io;
    if (listing->listingClass == kFileIdExtdDirectoryInformation) {
        FILE_ID_INFO wide;
        NTSTATUS status = NtQueryInformationFile(object, &io, &wide, sizeof wide, kFileIdInformation);
        if (NT_SUCCESS(status)) {
            *identity = IdentityOfBytes(wide.FileId.Identifier);
            return true;
        }
        if (!LacksClass(status))
            return false;
    }
    FILE_INTERNAL_INFORMATION narrow;
    if (!NT_SUCCESS(NtQueryInformationFile(object, &io, &narrow, sizeof narrow, FileInternalInformation)))
        return false;
    identity->low = static_cast<ULONGLONG>(narrow.IndexNumber.QuadPart);
    identity->high = 0;
    return true;
}

// A file, a folder, or a link; a reparse point that is no link counts as the
// plain file or folder it is.
static ULONG KindOf(ULONG attributes, ULONG reparseTag)
{
    if (IsLinkTag(attributes, reparseTag))
        return attributes & kKindAttributes;
    return attributes & FILE_ATTRIBUTE_DIRECTORY;
}

bool IsListedObject(FinalPaths* paths, const ListingBuffer* listing, HANDLE object, const ListedEntry* entry)
{
    IO_STATUS_BLOCK io;
    FILE_ATTRIBUTE_TAG_INFORMATION tag;
    if (!NT_SUCCESS(NtQueryInformationFile(object, &io, &tag, sizeof tag, FileAttributeTagInformation))
        || KindOf(tag.FileAttributes, tag.ReparseTag) != KindOf(entry->attributes, entry->reparseTag))
        return false;
    FileIdentity identity;
    if (!ReadIdentity(listing, object, &identity))
        return false;
    bool reparsePlain = ((tag.FileAttributes | entry->attributes) & FILE_ATTRIBUTE_REPARSE_POINT)
        && !IsLinkTag(tag.FileAttributes, tag.ReparseTag);
    if (!IsNoIdentity(entry->identity))
        return SameIdentity(identity, entry->identity) && (!reparsePlain || IsAtListedPath(paths, object, entry));
    return IsNoIdentity(identity) && IsAtListedPath(paths, object, entry);
}

NTSTATUS OpenListedEntry(FinalPaths* paths, const ListingBuffer* listing, HANDLE folder, const ListedEntry* entry,
                         ACCESS_MASK access, ULONG options, HANDLE* object)
{
    ScopedNtHandle opened;
    NTSTATUS status = OpenRelative(folder, entry, access, options, opened.Receive());
    if (!NT_SUCCESS(status))
        return status;
    if (!IsListedObject(paths, listing, opened.Get(), entry))
        return STATUS_OBJECT_TYPE_MISMATCH;
    *object = opened.Take();
    return status;
}

NTSTATUS DeleteWithStatus(HANDLE object, bool* classicOnly)
{
    IO_STATUS_BLOCK io;
    // POSIX semantics take the name away at once, so that a file a scanner
    // holds open does not keep its folder. The read-only attribute is honoured.
    if (!*classicOnly) {
        FileDispositionEx posix = {kDispositionDelete | kDispositionPosixSemantics};
        NTSTATUS status = NtSetInformationFile(object, &io, &posix, sizeof posix, kFileDispositionInformationEx);
        if (!LacksClass(status))
            return status;
        *classicOnly = true;
    }
    FILE_DISPOSITION_INFORMATION classic;
    classic.DoDeleteFile = TRUE;
    return NtSetInformationFile(object, &io, &classic, sizeof classic, FileDispositionInformation);
}

bool DeleteThroughHandle(HANDLE object, bool* classicOnly)
{
    return NT_SUCCESS(DeleteWithStatus(object, classicOnly));
}

bool VolumeLacksPosixDelete(HANDLE object)
{
    struct {
        FILE_FS_ATTRIBUTE_INFORMATION fixed;
        WCHAR name[32];
    } volume;
    IO_STATUS_BLOCK io;
    NTSTATUS status = NtQueryVolumeInformationFile(object, &io, &volume, sizeof volume, FileFsAttributeInformation);
    // A longer file system name than the field holds still gives the flags.
    bool answered = NT_SUCCESS(status) || status == STATUS_BUFFER_OVERFLOW;
    return answered && !(volume.fixed.FileSystemAttributes & kSupportsPosixUnlinkRename);
}

bool OpensFollowLinks(void)
{
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != NULL && FindFunction(ntdll, "wine_get_version") != NULL;
}
