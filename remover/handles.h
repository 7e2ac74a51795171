// What the remover does to a file or folder, always through a handle: open a
// listed name relative to the folder that listed it, check the opened object
// is the one listed, delete through the handle, and list a folder through its
// handle. The tree walk and the shortcut scan both build on these.
#pragma once

#include "nt_file.h"
#include "text.h"

// Every open shares reading, writing and deleting: the remover's handles never stand in another program's way.
const ULONG kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The remover's one case fold: with the high word zero, CharUpperW maps the one character it is given.
WCHAR FoldCase(WCHAR unit);

// The attributes that tell a plain file from a folder or a link.
const ULONG kKindAttributes = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;

// A reparse point is a link (a symlink, a junction, a mount point) when its
// tag says it stands for another name, or when the platform gives no tag.
// Other reparse points (cloud files, WCI, ProjFS, dedup) are plain files and
// folders whose contents a file system driver keeps.
bool IsLinkTag(ULONG attributes, ULONG reparseTag);

// 64 KB of listing measured fastest.
const ULONG kListingCapacity = 65536;

// A file identity, 128 bits wide where the system has them; the 64-bit ones
// fill low. 0 and all ones mean "none": the file system gives no unique id.
struct FileIdentity {
    ULONGLONG low;
    ULONGLONG high;
};
bool IsNoIdentity(const FileIdentity& identity);

// A file's identity as kernel32 gives it, with its volume's serial number:
// what tells two handles on one file from handles on two files.
struct VolumeFileIdentity {
    DWORD volume;
    ULONGLONG index;
};

// False where the file system gives no identity: an index of 0 or all ones.
bool ReadVolumeIdentity(HANDLE object, VolumeFileIdentity* identity);

bool IsSameVolumeFile(const VolumeFileIdentity& a, const VolumeFileIdentity& b);

// The forms a final path is read in, in the order they are tried: the one
// that names the drive or share ("\\?\C:\..."); the NT one, for a volume
// that has no DOS name (a RAM disk, a WinFsp file system, a VHD lettered by
// DefineDosDevice: "\Device\ImDisk0\..."); and under Wine only, the object
// name that Wine's GetFinalPathNameByHandleW itself reads, but into a MAX_PATH
// buffer ("\??\C:\..." given as "\\?\C:\..."), for paths longer than that.
enum FinalPathForm { FINAL_PATH_DOS, FINAL_PATH_NT, FINAL_PATH_OBJECT, FINAL_PATH_NONE };

// The final path in that one form; false when it cannot be read or does not fit.
bool ReadFinalPathIn(HANDLE object, FinalPathForm form, WCHAR* field, DWORD capacity);

// The final path of what the handle holds, in the first form that reads;
// false when none does. Two paths are compared only when read in one form.
bool ReadFinalPath(HANDLE object, WCHAR* field, DWORD capacity);

// The same in its plain form ("C:\...", or the NT form where there is no
// DOS one); false (field left empty) when it cannot be read or does not fit.
bool ReadPlainFinalPath(HANDLE object, WCHAR* field, DWORD capacity);

// One entry of a listing, as the listing gave it; name is counted, not terminated.
struct ListedEntry {
    const WCHAR* name;
    size_t length;
    ULONG attributes;
    ULONG reparseTag;  // 0 where the entry is no reparse point or the listing gives none
    FileIdentity identity;
};

// A listing buffer and the listing class it is read with: the 128-bit ids
// where the system has them, else the 64-bit ones, decided at the first
// listing and kept for the run.
struct ListingBuffer {
    BYTE* bytes;
    ULONG capacity;
    ULONG filled;  // the bytes the last listing call wrote (IO_STATUS_BLOCK.Information)
    FILE_INFORMATION_CLASS listingClass;
    ListedEntry entry;  // the entry NextListed gave last
};

void StartListingBuffer(ListingBuffer* listing, BYTE* bytes, ULONG capacity);

// Where one folder's listing stands, a few words that each level of a walk
// keeps. The levels below a subfolder overwrite the shared buffer; the
// listing then goes on after the subfolder, each entry offered once:
// - where the subfolder was the last entry in the buffer, the folder's own
//   listing goes on from its handle, where it stands;
// - otherwise it starts again and resumes at the entry that followed the
//   subfolder, found by its name and identity, past every entry before it:
//   those that stayed, and those deleted whose names stay listed while
//   another holder keeps them. Where another process renamed that entry
//   meanwhile, the rest of the folder stays.
struct ListingCursor {
    ULONG position;  // offset of the next entry in the buffer; kBufferUsedUp once it is used up
    BOOLEAN restart;
    ULONGLONG resumeAt;  // the key of the entry to resume at; 0: none
};

const ULONG kBufferUsedUp = ~0UL;

void StartListingCursor(ListingCursor* cursor);

// The next entry of folder that is not "." or ".." and not passed over, into
// listing->entry; false at the end of the listing or when it fails.
bool NextListed(ListingBuffer* listing, HANDLE folder, ListingCursor* cursor);

// The entry just given is a subfolder to walk, which uses the buffer: readies
// the listing to go on after it afterwards.
void GoOnAfterSubfolder(const ListingBuffer* listing, ListingCursor* cursor);

// Opens the counted name relative to folder (or, with folder NULL, the full
// NT path name), with access besides FILE_READ_ATTRIBUTES and SYNCHRONIZE,
// the given create options, and nameAttributes (OBJ_CASE_INSENSITIVE for a
// name as a user typed it). A folder whose open with DELETE meets a sharing
// violation (another holds it without FILE_SHARE_DELETE: a current folder,
// say) is opened without DELETE, so that it is still emptied: it stays
// itself. *object is set only when it succeeds.
NTSTATUS OpenByName(HANDLE folder, const WCHAR* name, size_t length, ULONG nameAttributes, ACCESS_MASK access,
                    ULONG options, HANDLE* object);

// Opens name inside folder, never through a final link, with access besides
// FILE_READ_ATTRIBUTES and SYNCHRONIZE and the given create options. The
// platform's status is given back; *object is set only when it succeeds. A
// name that is no plain name of this folder is never opened
// (STATUS_OBJECT_NAME_INVALID). A folder whose open with DELETE meets a
// sharing violation is opened without DELETE, so that it is still emptied.
NTSTATUS OpenRelative(HANDLE folder, const ListedEntry* entry, ACCESS_MASK access, ULONG options, HANDLE* object);

// Room for an object's name as ntdll gives it: the counted string and the
// longest path after it, terminated.
const ULONG kObjectNameCapacity = sizeof(UNICODE_STRING) + (kLongestText + 1) * sizeof(WCHAR);

// The object's name as ntdll gives it, terminated, inside field (at least
// kObjectNameCapacity bytes, 8-aligned); NULL when it cannot be read.
const WCHAR* ReadObjectName(HANDLE object, BYTE* field, ULONG capacity);

// Where the walk and the shortcut scan stand (final_paths.h).
struct FinalPaths;

// The opened object is the one the listing showed: the same kind (a link
// shows as a link only where the platform did not follow it) and the same
// file identity. Where the listing gives no identity, the object must have
// none either and sit at the listed path; a reparse point taken as a plain
// file or folder must sit there too, so that a link a platform followed is
// never taken for one.
bool IsListedObject(FinalPaths* paths, const ListingBuffer* listing, HANDLE object, const ListedEntry* entry);

// OpenRelative, and the object checked to be the listed one; a handle that is
// not is closed, and STATUS_OBJECT_TYPE_MISMATCH given back.
NTSTATUS OpenListedEntry(FinalPaths* paths, const ListingBuffer* listing, HANDLE folder, const ListedEntry* entry,
                         ACCESS_MASK access, ULONG options, HANDLE* object);

// Deletes the object behind handle: POSIX semantics unless *classicOnly (set
// once the system answers that it has none), the classic delete disposition
// otherwise. Read-only stays read-only. The system's answer is given back.
NTSTATUS DeleteWithStatus(HANDLE object, bool* classicOnly);

// DeleteWithStatus, true when it went.
bool DeleteThroughHandle(HANDLE object, bool* classicOnly);

// Whether the volume that object lies on says it has no POSIX delete; a volume
// that does not answer is tried.
bool VolumeLacksPosixDelete(HANDLE object);

// Wine opens a link's target even when told not to; ntdll says it is Wine.
bool OpensFollowLinks(void);
