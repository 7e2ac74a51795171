// platform_conformance [FOLDER [LINK-FOLDER]]: asks the platform it runs on
// every question whose answer the simulated file system of the in-process
// tests (support/api_recorder.cpp) gives, and checks each answer against
// Windows' documented one. Where Wine answers otherwise, the check holds
// Wine to its own answer and marks it, as Wine's own tests mark todo_wine;
// on Windows the same check holds Windows to the documented answer.
//
// FOLDER (default %TEMP%\quorvane-conformance) is made and emptied by the
// program. LINK-FOLDER, where given, holds "link", a link to its folder
// "target", made beforehand (under Wine only the host can make one); without
// it the program makes a junction itself (Windows).
//
// Prints one line a check ("ok", "wine" for a Wine difference, "FAIL"), then
// the counts; ends with 0 when every check held.
#include <windows.h>
#include <winternl.h>

#include <cstddef>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

// Declared here, as the system's own headers leave it out.
extern "C" NTSTATUS NTAPI NtQueryDirectoryFile(HANDLE folder, HANDLE event, PVOID apcRoutine, PVOID apcContext,
                                               PIO_STATUS_BLOCK io, PVOID buffer, ULONG length,
                                               FILE_INFORMATION_CLASS informationClass, BOOLEAN singleEntry,
                                               PUNICODE_STRING fileName, BOOLEAN restartScan);

namespace {

const NTSTATUS kSuccess = 0;
// NTSTATUS is a signed 32-bit type, so the casts keep the bit pattern. Passed to Check as
// ULONGLONG, a failure status is sign-extended on both sides alike: 0xC0000034 compares and prints
// as 0xffffffffc0000034.
const NTSTATUS kNoMoreFiles = static_cast<NTSTATUS>(0x80000006);
const NTSTATUS kBufferOverflow = static_cast<NTSTATUS>(0x80000005);
const NTSTATUS kNotImplemented = static_cast<NTSTATUS>(0xC0000002);
const NTSTATUS kInvalidInfoClass = static_cast<NTSTATUS>(0xC0000003);
const NTSTATUS kAccessDenied = static_cast<NTSTATUS>(0xC0000022);
const NTSTATUS kNameNotFound = static_cast<NTSTATUS>(0xC0000034);
const NTSTATUS kSharingViolation = static_cast<NTSTATUS>(0xC0000043);
const NTSTATUS kDeletePending = static_cast<NTSTATUS>(0xC0000056);
const NTSTATUS kNotEmpty = static_cast<NTSTATUS>(0xC0000101);
const NTSTATUS kNotADirectory = static_cast<NTSTATUS>(0xC0000103);
const NTSTATUS kIsADirectory = static_cast<NTSTATUS>(0xC00000BA);
const NTSTATUS kCannotDelete = static_cast<NTSTATUS>(0xC0000121);
// The classes are given by number and cast to the enum type, so the code does not depend on which
// of them the headers name.
const FILE_INFORMATION_CLASS kIdBothListing = static_cast<FILE_INFORMATION_CLASS>(37);
const FILE_INFORMATION_CLASS kIdExtdListing = static_cast<FILE_INFORMATION_CLASS>(60);
const FILE_INFORMATION_CLASS kInternalInformation = static_cast<FILE_INFORMATION_CLASS>(6);
const FILE_INFORMATION_CLASS kDispositionInformation = static_cast<FILE_INFORMATION_CLASS>(13);
const FILE_INFORMATION_CLASS kAttributeTagInformation = static_cast<FILE_INFORMATION_CLASS>(35);
const FILE_INFORMATION_CLASS kIdInformation = static_cast<FILE_INFORMATION_CLASS>(59);
const FILE_INFORMATION_CLASS kDispositionInformationEx = static_cast<FILE_INFORMATION_CLASS>(64);
const FS_INFORMATION_CLASS kFsAttributeInformation = static_cast<FS_INFORMATION_CLASS>(5);
// Open shares everything, so a sharing violation in a check comes from how the other holder opened
// the file and not from this program's own handle.
const ULONG kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
const ULONG kSupportsPosixUnlinkRename = 0x400;

// The one state all checks share. wine has to be set before the first check, as Check picks the
// expected answer by it; failed alone decides the exit code.
struct Report {
    bool wine = false;
    int checks = 0;
    int failed = 0;
    int wineDifferences = 0;
};

// One answer: Windows' as documented (source), Wine's where it differs.
// Under Wine the check holds Wine to its own answer, so that a change in
// Wine shows too.
void Check(Report* report, const char* what, const char* source, ULONGLONG windows, ULONGLONG wine, ULONGLONG actual)
{
    ++report->checks;
    ULONGLONG expected = report->wine ? wine : windows;
    // Failure is tested first, so a wrong answer under Wine counts as failed and not also as a
    // difference. For example, opening a delete-pending name is kDeletePending on Windows and
    // kSuccess on Wine: 0 prints a "wine" line under Wine and FAIL on Windows.
    if (actual != expected) {
        ++report->failed;
        std::printf("FAIL %s: 0x%llx, expected 0x%llx [%s]\n", what, actual, expected, source);
    } else if (report->wine && wine != windows) {
        ++report->wineDifferences;
        std::printf("wine %s: 0x%llx, where Windows answers 0x%llx [%s]\n", what, actual, windows, source);
    } else {
        std::printf("ok   %s: 0x%llx [%s]\n", what, actual, source);
    }
}

// The same answer on both.
void Same(Report* report, const char* what, const char* source, ULONGLONG expected, ULONGLONG actual)
{
    // With the same value for both platforms the "wine" branch cannot be reached, so the line is
    // either "ok" or "FAIL".
    Check(report, what, source, expected, expected, actual);
}

std::wstring Nt(const std::wstring& path)
{
    return L"\\??\\" + path;
}

// Opens what exists and returns the raw status. With root NULL, name is a full NT path from Nt;
// otherwise it is relative to the folder root is open on. On success the caller owns the handle
// and closes it with CloseIf.
NTSTATUS Open(HANDLE root, const std::wstring& name, ACCESS_MASK access, ULONG options, HANDLE* handle,
              ULONG attributesFlags = OBJ_CASE_INSENSITIVE)
{
    UNICODE_STRING text;
    text.Buffer = const_cast<PWSTR>(name.c_str());
    // The counted string is measured in bytes, without a terminator: "held" gives 8. The USHORT
    // limits a name to 32767 units.
    text.Length = text.MaximumLength = static_cast<USHORT>(name.size() * sizeof(WCHAR));
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, &text, attributesFlags, root, NULL);
    IO_STATUS_BLOCK io;
    *handle = NULL;
    // FILE_READ_ATTRIBUTES lets every handle be queried even when the caller asks for access 0.
    // SYNCHRONIZE is required by FILE_SYNCHRONOUS_IO_NONALERT, which makes later calls on the
    // handle finish before they return. FILE_OPEN creates nothing, so an absent name fails with a
    // status the checks can compare.
    return NtCreateFile(handle, access | FILE_READ_ATTRIBUTES | SYNCHRONIZE, &attributes, &io, NULL, 0, kShareAll,
                        FILE_OPEN, options | FILE_SYNCHRONOUS_IO_NONALERT, NULL, 0);
}

// Takes both forms of "no handle", NULL and INVALID_HANDLE_VALUE. It does not clear the caller's
// variable; a variable used again is reset by the next Open.
void CloseIf(HANDLE handle)
{
    if (handle != NULL && handle != INVALID_HANDLE_VALUE)
        NtClose(handle);
}

// Makes a one-byte file, replacing an existing one. Within this namespace the name hides the Win32
// function, which is why the call inside is written with a leading "::".
bool WriteFile(const std::wstring& path)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written;
    ::WriteFile(file, "x", 1, &written, NULL);
    // The file was opened sharing nothing, so it must be closed before a check opens it, or that
    // open would end in a sharing violation.
    CloseHandle(file);
    return true;
}

bool MakeFolders(const std::wstring& folder)
{
    for (size_t at = folder.find(L'\\', 3); at != std::wstring::npos; at = folder.find(L'\\', at + 1))
        CreateDirectoryW(folder.substr(0, at).c_str(), NULL);
    // Only the last folder decides the result, and one that is already there counts as made.
    return CreateDirectoryW(folder.c_str(), NULL) || GetLastError() == ERROR_ALREADY_EXISTS;
}

// Empties folder depth first, then removes it. Results are not reported: a folder that does not
// exist is simply passed over, and an entry that cannot be deleted leaves its parents in place.
void RemoveTree(const std::wstring& folder)
{
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            std::wstring name = found.cFileName;
            // Without this the recursion would go into the folder itself again and up into its
            // parent.
            if (name == L"." || name == L"..")
                continue;
            std::wstring path = folder + L"\\" + name;
            // DeleteFileW refuses a read-only file, and CheckDeletes makes one. The tests below
            // use the attributes found by the listing, so resetting them here does not change
            // which branch is taken.
            SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            // A link to a folder is removed as a link, by RemoveDirectoryW. Going into it would
            // delete the contents of its target, which may lie outside the fixtures.
            bool isLink = (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
            if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !isLink)
                RemoveTree(path);
            else if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveDirectoryW(path.c_str());
            else
                DeleteFileW(path.c_str());
        } while (FindNextFileW(find, &found));
        // The search holds the folder open, so it has to end before the folder can go.
        FindClose(find);
    }
    RemoveDirectoryW(folder.c_str());
}

// The entries one listing call wrote, in order, and what the call said.
struct Listed {
    std::wstring name;
    std::wstring shortName;
    ULONG attributes;
    // Taken from the entry's EaSize field, which carries the reparse tag for a link.
    ULONG tag;
    // The entry's FileId, to be compared with what InternalId gives for an open handle.
    ULONGLONG id;
    ULONG offset;
};
// Entries are filled in only when status is kSuccess; after any other status the list is empty and
// end is 0.
struct ListingCall {
    NTSTATUS status;
    // The byte count from the status block, kept as reported so that CheckListingLayout can
    // compare it with end.
    ULONG_PTR information;
    bool aligned = true;        // every entry 8-byte aligned
    bool lastEndsChain = true;  // NextEntryOffset 0 on the last entry
    ULONG end = 0;              // where the last entry's name ends
    std::vector<Listed> entries;
};

// Makes one listing call and unpacks its buffer. Restart begins the scan again, otherwise it goes
// on where the handle's last call stopped. A pattern should come with a fresh handle, and single
// asks for one entry at most.
ListingCall List(HANDLE folder, ULONG length, BOOLEAN restart, const wchar_t* pattern = NULL, BOOLEAN single = FALSE)
{
    // Elements of 8 bytes align the start of the buffer, so an offset divisible by 8 means an
    // aligned entry. The size is rounded up, 200 bytes taking 26 elements, while the call is still
    // told the exact length, which the small-buffer checks depend on.
    std::vector<ULONGLONG> buffer(length / 8 + 1);
    BYTE* bytes = reinterpret_cast<BYTE*>(buffer.data());
    UNICODE_STRING text;
    // The string is set only when there is a pattern; without one the call gets NULL and lists
    // everything.
    if (pattern != NULL) {
        text.Buffer = const_cast<PWSTR>(pattern);
        text.Length = text.MaximumLength = static_cast<USHORT>(wcslen(pattern) * sizeof(WCHAR));
    }
    IO_STATUS_BLOCK io;
    // Starts at 0 so that a call that fails without writing the status block leaves a defined
    // value to copy.
    io.Information = 0;
    ListingCall call;
    call.status = NtQueryDirectoryFile(folder, NULL, NULL, NULL, &io, bytes, length, kIdBothListing, single,
                                       pattern ? &text : NULL, restart);
    call.information = io.Information;
    // This covers kBufferOverflow too: the buffer then holds an entry with a cut name, which is
    // not unpacked.
    if (call.status != kSuccess)
        return call;
    // Follows the chain in the buffer: NextEntryOffset counts from the current entry, and 0 marks
    // the last. The second condition also stops at an offset that would lead past the buffer, so
    // no entry is read from outside it.
    for (ULONG offset = 0;;) {
        const FILE_ID_BOTH_DIR_INFORMATION* entry =
            reinterpret_cast<const FILE_ID_BOTH_DIR_INFORMATION*>(bytes + offset);
        Listed listed;
        // Names in the buffer are counted in bytes and have no terminator, so the length has to be
        // halved and given explicitly.
        listed.name.assign(entry->FileName, entry->FileNameLength / sizeof(WCHAR));
        listed.shortName.assign(entry->ShortName, static_cast<size_t>(entry->ShortNameLength) / sizeof(WCHAR));
        listed.attributes = entry->FileAttributes;
        listed.tag = entry->EaSize;
        listed.id = static_cast<ULONGLONG>(entry->FileId.QuadPart);
        listed.offset = offset;
        call.aligned = call.aligned && offset % 8 == 0;
        // The end of the name itself, without the padding before the next entry. FileName lies at
        // 104, so "." at offset 0 ends at 106 while the next entry starts at 112.
        call.end = offset + offsetof(FILE_ID_BOTH_DIR_INFORMATION, FileName) + entry->FileNameLength;
        call.entries.push_back(listed);
        if (entry->NextEntryOffset == 0 || offset + entry->NextEntryOffset >= length)
            break;
        offset += entry->NextEntryOffset;
    }
    return call;
}

// Every entry of folder, by repeated calls.
std::vector<Listed> ListAll(HANDLE folder)
{
    std::vector<Listed> all;
    // Only the first call restarts the scan, so the function can be used again and again on one
    // handle. It ends at the first status other than success, normally kNoMoreFiles, and then
    // returns what it has, "." and ".." included. The handle must not have been given a pattern
    // before, as the first call's name stays with it.
    for (BOOLEAN restart = TRUE;; restart = FALSE) {
        ListingCall call = List(folder, 4096, restart);
        if (call.status != kSuccess)
            return all;
        all.insert(all.end(), call.entries.begin(), call.entries.end());
    }
}

// Asks the listing and not an open, because a name waiting for its delete is still listed while
// Windows refuses to open it. The comparison is exact, case included. A listing that fails reads
// as "not listed".
bool IsListed(HANDLE folder, const std::wstring& name)
{
    for (const Listed& entry : ListAll(folder)) {
        if (entry.name == name)
            return true;
    }
    return false;
}

ULONGLONG InternalId(HANDLE handle)
{
    IO_STATUS_BLOCK io;
    FILE_INTERNAL_INFORMATION internal;
    // 0 stands for "no identity", also when the handle is NULL after a failed open. Two failures
    // would therefore compare as equal, which is why CheckIdentities also asks for a value other
    // than 0.
    if (NtQueryInformationFile(handle, &io, &internal, sizeof internal, kInternalInformation) != kSuccess)
        return 0;
    return static_cast<ULONGLONG>(internal.IndexNumber.QuadPart);
}

// Marks the file or folder for deletion; the handle needs DELETE access. The name goes only when
// the last handle is closed, so a check on the listing has to come after CloseIf.
NTSTATUS SetClassicDelete(HANDLE handle)
{
    IO_STATUS_BLOCK io;
    FILE_DISPOSITION_INFORMATION disposition;
    disposition.DoDeleteFile = TRUE;
    return NtSetInformationFile(handle, &io, &disposition, sizeof disposition, kDispositionInformation);
}

// Clears what an earlier run left before making the folder, as leftover names would change the
// listings and the delete checks.
bool StartFixtures(const std::wstring& folder)
{
    RemoveTree(folder);
    return MakeFolders(folder);
}

}  // namespace

namespace {

// The statuses the walk and the install folder's open react to.
void CheckOpens(Report* report, const std::wstring& folder)
{
    const char* source = "NtCreateFile; MS-FSCC 2.1.5 (NTSTATUS values: MS-ERREF 2.3)";
    std::wstring file = folder + L"\\open-file.txt";
    std::wstring sub = folder + L"\\Open Folder";
    bool made = WriteFile(file) && MakeFolders(sub);
    // Each group checks its fixtures first, so that a setup that failed shows under its own name
    // before the wrong answers that follow from it.
    Same(report, "opens: fixture made", "-", 1, made);
    HANDLE root = NULL, handle = NULL;
    // The handles below are opened relative to this root, so it is closed last.
    Same(report, "opens: the folder by its NT path", source, kSuccess,
         Open(NULL, Nt(folder), FILE_LIST_DIRECTORY, FILE_DIRECTORY_FILE, &root));
    Same(report, "opens: a name that is not there", source, kNameNotFound, Open(root, L"absent", 0, 0, &handle));
    Same(report, "opens: a file as a folder (FILE_DIRECTORY_FILE)", source, kNotADirectory,
         Open(root, L"open-file.txt", 0, FILE_DIRECTORY_FILE, &handle));
    Same(report, "opens: a folder as a file (FILE_NON_DIRECTORY_FILE)", source, kIsADirectory,
         Open(root, L"Open Folder", 0, FILE_NON_DIRECTORY_FILE, &handle));
    // Held without FILE_SHARE_DELETE, as a program using a file holds it.
    HANDLE holder =
        CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING, 0, NULL);
    // The holder lacks FILE_SHARE_DELETE and Open asks for DELETE. Open itself shares reading,
    // which is all the holder uses, so deletion is the only conflict.
    Same(report, "opens: DELETE on a file held without sharing deletion", source, kSharingViolation,
         Open(root, L"open-file.txt", DELETE, FILE_NON_DIRECTORY_FILE, &handle));
    CloseHandle(holder);
    // CreateFileW opens a folder only with FILE_FLAG_BACKUP_SEMANTICS.
    HANDLE folderHolder = CreateFileW(sub.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, NULL);
    Same(report, "opens: DELETE on a folder held without sharing deletion", source, kSharingViolation,
         Open(root, L"Open Folder", DELETE, FILE_DIRECTORY_FILE, &handle));
    // Done while the folder is still held: the same open without DELETE succeeds, which shows that
    // it was DELETE alone that was refused above. Listing counts as reading, which the holder
    // shares.
    NTSTATUS withoutDelete = Open(root, L"Open Folder", FILE_LIST_DIRECTORY, FILE_DIRECTORY_FILE, &handle);
    Same(report, "opens: the same folder without DELETE", source, kSuccess, withoutDelete);
    CloseIf(withoutDelete == kSuccess ? handle : NULL);
    CloseHandle(folderHolder);
    // The case of a name: Windows ignores it in every open while the kernel's
    // obcaseinsensitive is 1 (its default); Wine 8 ignores it too, with a
    // case-sensitive host below (measured).
    NTSTATUS folded = Open(root, L"OPEN FOLDER", 0, FILE_DIRECTORY_FILE, &handle, OBJ_CASE_INSENSITIVE);
    Same(report, "opens: another case with OBJ_CASE_INSENSITIVE", "OBJECT_ATTRIBUTES", kSuccess, folded);
    CloseIf(folded == kSuccess ? handle : NULL);
    // The same name as above with the flag left out, so the attribute flags are the only thing
    // that differs between the two opens.
    NTSTATUS exact = Open(root, L"OPEN FOLDER", 0, FILE_DIRECTORY_FILE, &handle, 0);
    Same(report, "opens: another case without OBJ_CASE_INSENSITIVE", "OBJECT_ATTRIBUTES; obcaseinsensitive", kSuccess,
         exact);
    CloseIf(exact == kSuccess ? handle : NULL);
    CloseIf(root);
}

// NtQueryDirectoryFile with FileIdBothDirectoryInformation, as the walk reads it.
void CheckListingLayout(Report* report, HANDLE root)
{
    const char* source = "NtQueryDirectoryFile; MS-FSCC 2.4.17";
    // The buffer takes the whole fixture folder in one call, so the next call without a restart is
    // already at the end. That check therefore has to come before the next restart.
    ListingCall first = List(root, 65536, TRUE);
    Same(report, "lists: a folder's first call", source, kSuccess, first.status);
    // The count is tested first, so the two entries are looked at only when they exist.
    bool dots = first.entries.size() >= 2 && first.entries[0].name == L"." && first.entries[1].name == L"..";
    Same(report, "lists: \".\" and \"..\" first", source, 1, dots);
    Same(report, "lists: every entry 8-byte aligned", "MS-FSCC 2.4", 1, first.aligned);
    // A range and not an equality, as the count may include padding after the last name. An end of
    // 0, from a call that gave no entry, does not pass.
    Same(report, "lists: Information is where the last entry ends", "NtQueryDirectoryFile (IoStatusBlock)", 1,
         first.information >= first.end && first.information <= 65536 && first.end > 0);
    Same(report, "lists: the next call at the end", source, kNoMoreFiles, List(root, 65536, FALSE).status);
    ListingCall again = List(root, 65536, TRUE);
    Same(report, "lists: a restarted scan gives every entry again", source, first.entries.size(), again.entries.size());
    // FileName lies at 104, so this asks with 106 bytes: room for one character of a name, but
    // less than the structure's padded size of 112.
    Same(report, "lists: a buffer smaller than the class's fixed part", source, static_cast<NTSTATUS>(0xC0000004),
         List(root, offsetof(FILE_ID_BOTH_DIR_INFORMATION, FileName) + 2, TRUE).status);
    // With 200 bytes only "." fits: it ends at 106, and ".." would start at 112 and need 104 + 4
    // more, up to 220. It must be left for the next call and not be written in part.
    ListingCall small = List(root, 200, TRUE);
    Same(report, "lists: a small buffer holds whole entries only", source, 1,
         small.status == kSuccess && small.information <= 200 && small.end <= 200);
}

void CheckListings(Report* report, const std::wstring& folder)
{
    // Making "Sub" makes "listed" on the way. The folder then lists five entries: ".", "..",
    // "Sub", "a.txt" and "b.txt".
    std::wstring listed = folder + L"\\listed";
    bool made = MakeFolders(listed + L"\\Sub") && WriteFile(listed + L"\\a.txt") && WriteFile(listed + L"\\b.txt");
    Same(report, "lists: fixture made", "-", 1, made);
    HANDLE root = NULL;
    // Without the folder's handle none of the questions below means anything, so one failed check
    // is recorded, 1 expected and 0 given, and the group ends.
    if (Open(NULL, Nt(listed), FILE_LIST_DIRECTORY, FILE_DIRECTORY_FILE, &root) != kSuccess)
        return Same(report, "lists: the fixture opens", "-", 1, 0);
    CheckListingLayout(report, root);
    // 4096 elements of 8 bytes are the 32768 bytes the call is told of, aligned for its entries.
    std::vector<ULONGLONG> wide(4096);
    IO_STATUS_BLOCK io;
    NTSTATUS extended =
        NtQueryDirectoryFile(root, NULL, NULL, NULL, &io, wide.data(), 32768, kIdExtdListing, FALSE, NULL, TRUE);
    // Windows 8 and later on NTFS and ReFS; older systems answer as Wine does.
    Check(report, "lists: FileIdExtdDirectoryInformation (class 60)", "MS-FSCC 2.4.19", kSuccess, kInvalidInfoClass,
          extended);
    CloseIf(root);
    // A file name counts on a handle's first listing call (NtQueryDirectoryFile: FileName), so each on a fresh handle.
    const char* named = "NtQueryDirectoryFile (FileName)";
    Open(NULL, Nt(listed), FILE_LIST_DIRECTORY, FILE_DIRECTORY_FILE, &root);
    ListingCall one = List(root, 4096, TRUE, L"b.txt", TRUE);
    Same(report, "lists: a file name gives that entry alone", named, 1,
         one.status == kSuccess && one.entries.size() == 1 && one.entries[0].name == L"b.txt");
    CloseIf(root);
    Open(NULL, Nt(listed), FILE_LIST_DIRECTORY, FILE_DIRECTORY_FILE, &root);
    // The pattern is in capitals but the entry must come back as "b.txt": the listing gives the
    // stored name, not the name asked for.
    ListingCall folded = List(root, 4096, TRUE, L"B.TXT", TRUE);
    Same(report, "lists: a file name matches ignoring case", "FsRtlIsNameInExpression (IgnoreCase)", 1,
         folded.status == kSuccess && folded.entries.size() == 1 && folded.entries[0].name == L"b.txt");
    CloseIf(root);
    // One entry whose name does not fit: Windows writes what fits and says so.
    Open(NULL, Nt(listed), FILE_LIST_DIRECTORY, FILE_DIRECTORY_FILE, &root);
    // The buffer is 112 bytes and the name starts at 104, so 8 bytes remain for it. "a.txt" needs
    // 10, so four of its five characters fit and the status has to say that the entry was cut.
    Same(report, "lists: an entry whose name does not fit", named, kBufferOverflow,
         List(root, sizeof(FILE_ID_BOTH_DIR_INFORMATION), TRUE, L"a.txt", TRUE).status);
    CloseIf(root);
}

// Identities as the listing and the handle give them.
void CheckIdentities(Report* report, const std::wstring& folder)
{
    std::wstring file = folder + L"\\identity.txt";
    Same(report, "identities: fixture made", "-", 1, WriteFile(file));
    HANDLE root = NULL, handle = NULL;
    Open(NULL, Nt(folder), FILE_LIST_DIRECTORY, FILE_DIRECTORY_FILE, &root);
    Open(root, L"identity.txt", 0, FILE_NON_DIRECTORY_FILE, &handle);
    // Stays 0 when the name is not listed, and the check below then fails even if InternalId gave
    // 0 as well.
    ULONGLONG listedId = 0;
    for (const Listed& entry : ListAll(root)) {
        if (entry.name == L"identity.txt")
            listedId = entry.id;
    }
    ULONGLONG handleId = InternalId(handle);
    Same(report, "identities: the listing's FileId is the handle's FileInternalInformation", "MS-FSCC 2.4.17, 2.4.22",
         1, listedId != 0 && listedId == handleId);
    IO_STATUS_BLOCK io;
    FILE_ID_INFO wide;
    NTSTATUS status = NtQueryInformationFile(handle, &io, &wide, sizeof wide, kIdInformation);
    Same(report, "identities: FileIdInformation (class 59)", "MS-FSCC 2.4.21", kSuccess, status);
    ULONGLONG low = 0;
    // Copies the first 8 of the identifier's 16 bytes, which on a little-endian machine are its
    // low half.
    memcpy(&low, wide.FileId.Identifier, sizeof low);
    Same(report, "identities: its low 64 bits are the 64-bit id (NTFS)", "MS-FSCC 2.4.21", 1,
         status == kSuccess && low == handleId);
    BY_HANDLE_FILE_INFORMATION byHandle;
    bool read = GetFileInformationByHandle(handle, &byHandle) != FALSE;
    // The high half is widened before the shift, as a 32-bit value cannot be shifted by 32. A high
    // half of 1 and a low half of 2 give 0x100000002.
    ULONGLONG index = (static_cast<ULONGLONG>(byHandle.nFileIndexHigh) << 32) | byHandle.nFileIndexLow;
    Same(report, "identities: GetFileInformationByHandle's index is the 64-bit id", "BY_HANDLE_FILE_INFORMATION", 1,
         read && index == handleId);
    Same(report, "identities: its volume serial is FileIdInformation's", "BY_HANDLE_FILE_INFORMATION; MS-FSCC 2.4.21",
         1, read && status == kSuccess && byHandle.dwVolumeSerialNumber == wide.VolumeSerialNumber);
    // Room for the counted string and two characters after it, fewer than the name of any file in
    // the fixture folder has.
    BYTE tiny[sizeof(UNICODE_STRING) + 4];
    ULONG needed = 0;
    NTSTATUS small = NtQueryObject(handle, ObjectNameInformation, tiny, sizeof tiny, &needed);
    // Where the counted string fits and the name does not (STATUS_INFO_LENGTH_MISMATCH is for less than that).
    Same(report, "identities: an object name that does not fit", "NtQueryObject", kBufferOverflow, small);
    FILE_ATTRIBUTE_TAG_INFORMATION tag;
    // Attributes and tag are joined into one value: a plain file has tag 0, so a tag or an extra
    // attribute would show as a difference. A failed query gives 0, which cannot match.
    Same(report, "identities: a file's FileAttributeTagInformation", "MS-FSCC 2.4.6", FILE_ATTRIBUTE_ARCHIVE,
         NtQueryInformationFile(handle, &io, &tag, sizeof tag, kAttributeTagInformation) == kSuccess
             ? tag.FileAttributes | tag.ReparseTag
             : 0);
    // Only the folder and link bits are kept, since a folder may carry other attributes that do
    // not matter here. A tag other than 0 would still make the check fail.
    Same(report, "identities: a folder's FileAttributeTagInformation", "MS-FSCC 2.4.6", FILE_ATTRIBUTE_DIRECTORY,
         NtQueryInformationFile(root, &io, &tag, sizeof tag, kAttributeTagInformation) == kSuccess
             ? (tag.FileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) | tag.ReparseTag
             : 0);
    CloseIf(handle);
    CloseIf(root);
}

// The POSIX delete (Windows 10 1709 and later), and the volume's flag for it.
void CheckPosixDelete(Report* report, HANDLE root)
{
    IO_STATUS_BLOCK io;
    // The fixed structure ends with the first character of the file system's name. The field after
    // it gives the rest of the name room, so that the query succeeds and does not report an
    // overflow.
    struct {
        FILE_FS_ATTRIBUTE_INFORMATION fixed;
        WCHAR name[32];
    } volume;
    NTSTATUS asked = NtQueryVolumeInformationFile(root, &io, &volume, sizeof volume, kFsAttributeInformation);
    Same(report, "deletes: FileFsAttributeInformation", "MS-FSCC 2.5.1", kSuccess, asked);
    // The flags are read only after a successful query, as the structure is not filled in
    // otherwise.
    bool saysPosix = asked == kSuccess && (volume.fixed.FileSystemAttributes & kSupportsPosixUnlinkRename) != 0;
    HANDLE handle = NULL;
    // The file "posix" is one of the fixtures CheckDeletes makes in the folder root is open on, so
    // this function depends on being called from there.
    Open(root, L"posix", DELETE, FILE_NON_DIRECTORY_FILE, &handle);
    ULONG flags = 0x1 | 0x2;  // FILE_DISPOSITION_DELETE | FILE_DISPOSITION_POSIX_SEMANTICS
    NTSTATUS posix = NtSetInformationFile(handle, &io, &flags, sizeof flags, kDispositionInformationEx);
    // Windows: the class exists from 1709 on and works where the volume says
    // so; Wine 8 lacks the class and says nothing of it.
    Check(report, "deletes: FileDispositionInformationEx where the volume says it has it", "MS-FSCC 2.5.1",
          saysPosix ? kSuccess : posix, kNotImplemented, posix);
    // On Windows the expected value is the answer itself, so there this line only reports what the
    // volume says; under Wine it is held to 0. The check above does the same with the status when
    // the volume does not claim the delete.
    Check(report, "deletes: the volume says it has the POSIX delete",
          "MS-FSCC 2.5.1 (FILE_SUPPORTS_POSIX_UNLINK_RENAME)", saysPosix, 0, saysPosix);
    // Asked while handle is still open. After the close the name would be gone with a classic
    // delete too, and the check would no longer tell the two apart.
    if (posix == kSuccess)
        Same(report, "deletes: a POSIX delete takes the name at once", "FILE_DISPOSITION_INFORMATION_EX", 0,
             IsListed(root, L"posix"));
    CloseIf(handle);
}

// The delete dispositions and what the volume says of them.
void CheckDeletes(Report* report, const std::wstring& folder)
{
    const char* source = "MS-FSCC 2.4.11, 2.4.12; FILE_DISPOSITION_INFORMATION_EX";
    std::wstring place = folder + L"\\deletes";
    // One fixture for each question, as a delete that works uses its file up. "full" holds a file
    // so that its own delete must be refused.
    bool made = MakeFolders(place + L"\\full") && WriteFile(place + L"\\full\\f") && WriteFile(place + L"\\classic")
        && WriteFile(place + L"\\on-close") && WriteFile(place + L"\\posix") && WriteFile(place + L"\\read-only")
        && SetFileAttributesW((place + L"\\read-only").c_str(), FILE_ATTRIBUTE_READONLY);
    Same(report, "deletes: fixture made", "-", 1, made);
    HANDLE root = NULL, handle = NULL;
    Open(NULL, Nt(place), FILE_LIST_DIRECTORY, FILE_DIRECTORY_FILE, &root);
    Open(root, L"classic", DELETE, FILE_NON_DIRECTORY_FILE, &handle);
    Same(report, "deletes: the classic disposition", source, kSuccess, SetClassicDelete(handle));
    CloseIf(handle);
    Same(report, "deletes: the name goes at the last close", source, 0, IsListed(root, L"classic"));
    Same(report, "deletes: FILE_DELETE_ON_CLOSE", "NtCreateFile", kSuccess,
         Open(root, L"on-close", DELETE, FILE_NON_DIRECTORY_FILE | FILE_DELETE_ON_CLOSE, &handle));
    CloseIf(handle);
    Same(report, "deletes: FILE_DELETE_ON_CLOSE's name goes at its close", "NtCreateFile", 0,
         IsListed(root, L"on-close"));
    // Here the open itself is refused, so there is no handle to close. The open below, without the
    // flag, is allowed with DELETE even on a read-only file; there the refusal comes from the
    // disposition.
    Same(report, "deletes: FILE_DELETE_ON_CLOSE on a read-only file", "NtCreateFile", kCannotDelete,
         Open(root, L"read-only", DELETE, FILE_NON_DIRECTORY_FILE | FILE_DELETE_ON_CLOSE, &handle));
    Open(root, L"read-only", DELETE, FILE_NON_DIRECTORY_FILE, &handle);
    Same(report, "deletes: the classic disposition on a read-only file", source, kCannotDelete,
         SetClassicDelete(handle));
    CloseIf(handle);
    Open(root, L"full", DELETE, FILE_DIRECTORY_FILE, &handle);
    Same(report, "deletes: a folder that holds a file", source, kNotEmpty, SetClassicDelete(handle));
    CloseIf(handle);
    CheckPosixDelete(report, root);
    SetFileAttributesW((place + L"\\read-only").c_str(), FILE_ATTRIBUTE_NORMAL);
    CloseIf(root);
}

// A file whose classic delete waits for another holder, as a scanner holds one.
void CheckDeletePending(Report* report, const std::wstring& folder)
{
    const char* source = "MS-FSCC 2.4.11; NtCreateFile (STATUS_DELETE_PENDING)";
    std::wstring place = folder + L"\\pending";
    bool made = MakeFolders(place + L"\\inner") && WriteFile(place + L"\\inner\\held");
    Same(report, "pending: fixture made", "-", 1, made);
    // The holder shares deletion, so the open with DELETE below succeeds. Its own handle then
    // keeps the marked file in place until it is closed.
    HANDLE holder =
        CreateFileW((place + L"\\inner\\held").c_str(), GENERIC_READ, kShareAll, NULL, OPEN_EXISTING, 0, NULL);
    HANDLE root = NULL, inner = NULL, handle = NULL;
    Open(NULL, Nt(place), FILE_LIST_DIRECTORY, FILE_DIRECTORY_FILE, &root);
    // This one handle serves for both listing the folder and deleting it, so it needs both rights.
    Open(root, L"inner", DELETE | FILE_LIST_DIRECTORY, FILE_DIRECTORY_FILE, &inner);
    Open(inner, L"held", DELETE, FILE_NON_DIRECTORY_FILE, &handle);
    Same(report, "pending: the classic disposition on a held file", source, kSuccess, SetClassicDelete(handle));
    // This closes the handle that asked for the delete; the holder's is still open, so the name
    // has to stay.
    CloseIf(handle);
    Same(report, "pending: the name stays listed while it is held", source, 1, IsListed(inner, L"held"));
    NTSTATUS reopened = Open(inner, L"held", 0, FILE_NON_DIRECTORY_FILE, &handle);
    Check(report, "pending: an open of the name", source, kDeletePending, kSuccess, reopened);
    // Under Wine the open succeeds, and its handle must go at once. It would otherwise keep the
    // file after the holder is closed and spoil the check that the name goes then.
    CloseIf(reopened == kSuccess ? handle : NULL);
    Same(report, "pending: its folder's delete", source, kNotEmpty, SetClassicDelete(inner));
    // Asked again, as the remover's bounded retries would ask it: Wine 8 then
    // says yes, though the entry stays and the folder with it.
    Sleep(8);
    NTSTATUS again = SetClassicDelete(inner);
    Check(report, "pending: its folder's delete asked again while it is held", source, kNotEmpty, kSuccess, again);
    Same(report, "pending: the entry is still listed then", source, 1, IsListed(inner, L"held"));
    // The last handle on the file, so closing it completes the delete asked for above. Only then
    // is the folder empty and its own delete expected to work on both platforms.
    CloseHandle(holder);
    Same(report, "pending: the name goes when the holder lets go", source, 0, IsListed(inner, L"held"));
    Same(report, "pending: the folder's delete then", source, kSuccess, SetClassicDelete(inner));
    CloseIf(inner);
    Same(report, "pending: the folder goes at its last close", source, 0, IsListed(root, L"inner"));
    CloseIf(root);
}

std::wstring FinalPath(HANDLE handle, DWORD flags, DWORD* returned)
{
    // Holds 32768 units, enough for the longest path Windows allows. A result of 0 means failure
    // and one of 32768 or more a field too small; both give an empty string, and the raw count
    // goes back through returned.
    std::vector<wchar_t> field(32768);
    *returned = GetFinalPathNameByHandleW(handle, field.data(), 32768, flags);
    return *returned > 0 && *returned < 32768 ? std::wstring(field.data(), *returned) : std::wstring();
}

std::wstring ObjectName(HANDLE handle)
{
    // A counted string holds at most 65535 bytes, so 70000 leaves room for the structure and the
    // longest name. The 8-byte elements align the pointer in it.
    std::vector<ULONGLONG> field(70000 / 8);
    ULONG returned = 0;
    if (NtQueryObject(handle, ObjectNameInformation, field.data(), 70000, &returned) != kSuccess)
        return std::wstring();
    const UNICODE_STRING* name = reinterpret_cast<const UNICODE_STRING*>(field.data());
    // The structure's Buffer points into field, so the name has to be copied before the function
    // returns.
    return std::wstring(name->Buffer, name->Length / sizeof(WCHAR));
}

bool StartsWith(const std::wstring& text, const std::wstring& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

// The final path's forms; a path past MAX_PATH, as an install folder may be.
void CheckFinalPaths(Report* report, const std::wstring& folder)
{
    const char* source = "GetFinalPathNameByHandleW";
    HANDLE root = NULL;
    Open(NULL, Nt(folder), FILE_LIST_DIRECTORY, FILE_DIRECTORY_FILE, &root);
    DWORD length = 0;
    std::wstring dos = FinalPath(root, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS, &length);
    // Compared without case, as the folder may have been typed on the command line in another case
    // than the one on disk. Short names in it would not match; wmain has expanded them beforehand.
    Same(report, "final paths: VOLUME_NAME_DOS is \\\\?\\ and the path", source, 1,
         _wcsicmp(dos.c_str(), (L"\\\\?\\" + folder).c_str()) == 0);
    std::wstring nt = FinalPath(root, FILE_NAME_NORMALIZED | VOLUME_NAME_NT, &length);
    Same(report, "final paths: VOLUME_NAME_NT names the volume's device", source, 1, StartsWith(nt, L"\\Device\\"));
    wchar_t tiny[4];
    // A call that fits returns the length without the terminator, one that does not fit the size
    // needed with it. For \\?\C:\x, 8 units, the four-unit field makes it return 9.
    DWORD needed = GetFinalPathNameByHandleW(root, tiny, 4, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    Same(report, "final paths: a field too small gives the length with its terminator", source, dos.size() + 1, needed);
    std::wstring object = ObjectName(root);
    // Windows names the volume's device, as VOLUME_NAME_NT; Wine the drive.
    Check(report, "final paths: the object name", "NtQueryObject (ObjectNameInformation)", 1, 0, object == nt);
    // The counterpart of the check above: together they show that the name has the platform's own
    // form, and not merely that it differs from the other's.
    Check(report, "final paths: the object name is \\??\\ and the path", "NtQueryObject (ObjectNameInformation)", 0, 1,
          _wcsicmp(object.c_str(), Nt(folder).c_str()) == 0);
    CloseIf(root);
    std::wstring deep = folder;
    // Adds 61 units a turn until the path has 600 or more: from 40 units, nine turns give 589 and
    // the tenth 650. Each part has 60 characters, below the limit of 255 for one name.
    while (deep.size() < 600)
        deep += L"\\" + std::wstring(60, L'd');
    HANDLE handle = NULL;
    bool made = MakeFolders(L"\\\\?\\" + deep)
        && Open(NULL, Nt(deep), FILE_LIST_DIRECTORY, FILE_DIRECTORY_FILE, &handle) == kSuccess;
    Same(report, "final paths: a folder of 600 units made and opened", "-", 1, made);
    Check(report, "final paths: VOLUME_NAME_DOS past MAX_PATH", source, 1, 0,
          !FinalPath(handle, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS, &length).empty());
    Same(report, "final paths: the object name past MAX_PATH", "NtQueryObject (ObjectNameInformation)", 1,
         ObjectName(handle).size() > deep.size());
    CloseIf(handle);
}

// Short names, as NTFS and Wine make them for a long name.
void CheckShortNames(Report* report, const std::wstring& folder)
{
    const char* source = "MS-FSCC 2.1.5.2.1 (8.3 names); NtQueryDirectoryFile";
    // Longer than eight characters and with blanks, so it cannot serve as its own 8.3 name.
    std::wstring longName = L"Quorvane Long Folder Name";
    std::wstring place = folder + L"\\short";
    bool made = MakeFolders(place + L"\\" + longName);
    Same(report, "short names: fixture made", "-", 1, made);
    wchar_t shortPath[MAX_PATH];
    DWORD length = GetShortPathNameW((place + L"\\" + longName).c_str(), shortPath, MAX_PATH);
    std::wstring shortName = length > 0 && length < MAX_PATH ? std::wstring(shortPath, length) : std::wstring();
    // Keeps only the last part of the path. An empty path stays empty, as rfind then gives npos
    // and npos + 1 is 0.
    shortName = shortName.substr(shortName.rfind(L'\\') + 1);
    // Without an 8.3 name the call gives the long name back. The group then ends early, and its
    // "skip" line is not counted as a check.
    if (shortName.empty() || shortName == longName) {
        // A volume may have 8.3 names turned off (fsutil 8dot3name): nothing to ask then.
        std::printf("skip short names: the volume gives none\n");
        return;
    }
    HANDLE root = NULL, handle = NULL;
    Open(NULL, Nt(place), FILE_LIST_DIRECTORY, FILE_DIRECTORY_FILE, &root);
    ListingCall found = List(root, 4096, TRUE, shortName.c_str(), TRUE);
    Same(report, "short names: a listing for the short name gives the long entry", source, 1,
         found.status == kSuccess && found.entries.size() == 1 && found.entries[0].name == longName);
    Same(report, "short names: the entry's ShortName is that name", "MS-FSCC 2.4.17", 1,
         !found.entries.empty() && _wcsicmp(found.entries[0].shortName.c_str(), shortName.c_str()) == 0);
    NTSTATUS opened = Open(root, shortName, 0, FILE_DIRECTORY_FILE, &handle);
    Same(report, "short names: an open by the short name", "NtCreateFile", kSuccess, opened);
    Same(report, "short names: it is the listed entry", "MS-FSCC 2.4.22", 1,
         !found.entries.empty() && InternalId(handle) == found.entries[0].id);
    DWORD returned;
    std::wstring final = FinalPath(handle, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS, &returned);
    // The size is tested first, so the subtraction cannot wrap below zero when the path is empty
    // or short. The comparison keeps case, as the stored name is expected.
    Same(report, "short names: its final path holds the long name", "GetFinalPathNameByHandleW", 1,
         final.size() > longName.size()
             && final.compare(final.size() - longName.size(), longName.size(), longName) == 0);
    ListingCall lower = List(root, 4096, TRUE, L"quorvane long folder name", TRUE);
    Same(report, "short names: a long name needs no short one to match", "FsRtlIsNameInExpression", 1,
         lower.status == kSuccess && lower.entries.size() == 1);
    CloseIf(handle);
    CloseIf(root);
}

// A junction to target, as an unprivileged Windows process can make one.
bool MakeJunction(const std::wstring& link, const std::wstring& target)
{
    // The junction starts as an empty folder, which then gets the link data. The link must not
    // exist yet, and target must be a full path, since it is stored in NT form.
    if (!CreateDirectoryW(link.c_str(), NULL))
        return false;
    // FILE_FLAG_OPEN_REPARSE_POINT opens the folder itself and not where it may lead; backup
    // semantics are needed for any folder.
    HANDLE handle = CreateFileW(link.c_str(), GENERIC_WRITE, 0, NULL, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, NULL);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    std::wstring substitute = Nt(target);
    std::vector<BYTE> data(8 + 8 + (substitute.size() + 2) * sizeof(WCHAR));
    ULONG* header = reinterpret_cast<ULONG*>(data.data());
    header[0] = IO_REPARSE_TAG_MOUNT_POINT;
    USHORT* fields = reinterpret_cast<USHORT*>(data.data() + 4);
    fields[0] = static_cast<USHORT>(data.size() - 8);  // ReparseDataLength
    USHORT* names = reinterpret_cast<USHORT*>(data.data() + 8);
    names[0] = 0;                                                       // SubstituteNameOffset
    names[1] = static_cast<USHORT>(substitute.size() * sizeof(WCHAR));  // SubstituteNameLength
    names[2] = static_cast<USHORT>(names[1] + sizeof(WCHAR));           // PrintNameOffset
    names[3] = 0;                                                       // PrintNameLength
    memcpy(data.data() + 16, substitute.c_str(), substitute.size() * sizeof(WCHAR));
    DWORD returned;
    BOOL set = DeviceIoControl(handle, FSCTL_SET_REPARSE_POINT, data.data(), static_cast<DWORD>(data.size()), NULL, 0,
                               &returned, NULL);
    CloseHandle(handle);
    return set != FALSE;
}

// A link to a folder: how the listing and a handle that asked not to follow it show it.
void CheckLinks(Report* report, const std::wstring& folder, std::wstring links)
{
    const char* source = "MS-FSCC 2.1.2.1 (reparse tags), 2.4.17; NtCreateFile (FILE_OPEN_REPARSE_POINT)";
    // An empty links means that the program makes the folders and the junction itself. Otherwise
    // the given folder must already hold "link" and "target", and nothing is made in it.
    if (links.empty()) {
        links = folder + L"\\links";
        bool made = MakeFolders(links + L"\\target") && MakeJunction(links + L"\\link", links + L"\\target");
        Same(report, "links: a junction made", "FSCTL_SET_REPARSE_POINT", 1, made);
    }
    HANDLE root = NULL, link = NULL, target = NULL;
    Same(report, "links: their folder opens", "-", kSuccess,
         Open(NULL, Nt(links), FILE_LIST_DIRECTORY, FILE_DIRECTORY_FILE, &root));
    // Zeroed, so that a "link" missing from the listing fails the attribute check below.
    Listed listed = {};
    for (const Listed& entry : ListAll(root)) {
        if (entry.name == L"link")
            listed = entry;
    }
    // 0x410 is FILE_ATTRIBUTE_REPARSE_POINT (0x400) and FILE_ATTRIBUTE_DIRECTORY (0x10). The mask
    // drops other attributes, which may vary.
    Same(report, "links: listed as a folder and a reparse point", source, 0x410, listed.attributes & 0x410);
    // Windows lists the tag in EaSize; Wine 8 lists none for a host symlink.
    Check(report, "links: the listed tag", source, IO_REPARSE_TAG_MOUNT_POINT, 0, listed.tag);
    // Opened only for its identity, with which the link's handle and listed entry are compared
    // below.
    Open(root, L"target", 0, FILE_DIRECTORY_FILE, &target);
    NTSTATUS opened = Open(root, L"link", 0, FILE_OPEN_REPARSE_POINT, &link, 0);
    Same(report, "links: opened with FILE_OPEN_REPARSE_POINT", source, kSuccess, opened);
    IO_STATUS_BLOCK io;
    // Zeroed because the query's result is not looked at: if it fails, the attributes compare as
    // 0, which neither platform's answer allows.
    FILE_ATTRIBUTE_TAG_INFORMATION tag = {};
    NtQueryInformationFile(link, &io, &tag, sizeof tag, kAttributeTagInformation);
    // Windows gives the link itself; Wine the target, told not to follow it.
    Check(report, "links: the handle's attributes", source, 0x410, 0x10, tag.FileAttributes & 0x410);
    Check(report, "links: the handle's tag", source, IO_REPARSE_TAG_MOUNT_POINT, 0, tag.ReparseTag);
    Check(report, "links: the handle is the target", source, 0, 1, InternalId(link) == InternalId(target));
    Check(report, "links: the listing gives the target's identity", "MS-FSCC 2.4.17", 0, 1,
          listed.id == InternalId(target));
    DWORD returned;
    std::wstring final = FinalPath(link, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS, &returned);
    Check(report, "links: the handle's final path ends in the target's name", "GetFinalPathNameByHandleW", 0, 1,
          final.size() > 7 && final.compare(final.size() - 7, 7, L"\\target") == 0);
    CloseIf(link);
    CloseIf(target);
    CloseIf(root);
}

void RemoveFixtures(const std::wstring& folder)
{
    // CheckFinalPaths leaves a path of 600 units or more, which the Win32 calls reach only with
    // this prefix. RemoveTree builds each path from the one it is given, so the prefix carries
    // down. It also turns off path clean-up, so folder must be full and use backslashes.
    RemoveTree(L"\\\\?\\" + folder);
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    Report report;
    // Wine's ntdll exports this function and Windows' does not. This comes before the first check,
    // as every expected answer depends on it.
    report.wine = GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != NULL;
    std::wstring folder;
    if (argc > 1) {
        folder = argv[1];
    } else {
        wchar_t temp[MAX_PATH + 1];
        DWORD length = GetTempPathW(MAX_PATH + 1, temp);
        // GetTempPathW ends its path with a backslash, so the folder's name is added directly.
        folder = std::wstring(temp, length) + L"quorvane-conformance";
    }
    std::wstring links = argc > 2 ? argv[2] : std::wstring();
    std::printf("platform: %s\n", report.wine ? "Wine" : "Windows");
    // Without the folder no check can run, so the program ends with 2, apart from the 1 that
    // stands for failed checks.
    if (!StartFixtures(folder)) {
        std::printf("FAIL could not make %ls\n", folder.c_str());
        return 2;
    }
    // A final path holds long names; %TEMP% may hold a short one (a long user name).
    std::vector<wchar_t> longForm(32768);
    // The long form can be found only for a path that exists, so this has to follow StartFixtures.
    // If it fails, the folder is used as it was given.
    DWORD longLength = GetLongPathNameW(folder.c_str(), longForm.data(), 32768);
    if (longLength > 0 && longLength < 32768)
        folder.assign(longForm.data(), longLength);
    CheckOpens(&report, folder);
    CheckListings(&report, folder);
    CheckIdentities(&report, folder);
    CheckDeletes(&report, folder);
    CheckDeletePending(&report, folder);
    CheckFinalPaths(&report, folder);
    CheckShortNames(&report, folder);
    CheckLinks(&report, folder, links);
    // Comes after all the groups, which have closed their handles by then; an open handle would
    // keep its folder in place.
    RemoveFixtures(folder);
    std::printf("%d checks, %d failed, %d where Wine differs from Windows\n", report.checks, report.failed,
                report.wineDifferences);
    // Wine's known differences do not count against the run; only answers other than the one
    // expected of this platform do.
    return report.failed == 0 ? 0 : 1;
}
