// The real calls behind the recording wrappers, or a simulated file system in
// their place; built without the forced header, so the names here are the
// system's own.
#include "nt_file.h"

#include <algorithm>
#include <cstddef>
#include <cwchar>
#include <map>
#include <set>

#include "api_recorder_state.h"

namespace {

const ULONG kReparseTagSymlink = 0xA000000C;

// The path each handle was opened by, real and simulated handles alike; the recorded lines and the
// hooks take their names from here.
std::map<HANDLE, std::wstring>& HandlePaths()
{
    static std::map<HANDLE, std::wstring> paths;
    return paths;
}

// The handles the walk itself opened, and so must close.
std::set<HANDLE>& WalkHandles()
{
    static std::set<HANDLE> handles;
    return handles;
}

// With the simulation on and its record flag off, nothing is kept; real calls without a simulation
// are kept whatever the flag says.
void Record(const std::wstring& call, bool ok)
{
    if (!Simulation().on || Simulation().record)
        RecordedCalls().push_back(ok ? call : call + L" failed");
}

// Looks up with find rather than operator[], so asking about an unnamed handle gives "?" and
// leaves no empty entry behind.
std::wstring PathOf(HANDLE handle)
{
    auto named = HandlePaths().find(handle);
    return named == HandlePaths().end() ? L"?" : named->second;
}

// UNICODE_STRING counts bytes and need not end in a null, so the length is divided: a Length of 6
// gives 3 characters.
std::wstring NameOf(const UNICODE_STRING* name)
{
    return name ? std::wstring(name->Buffer, name->Length / sizeof(WCHAR)) : std::wstring();
}

bool LacksPosixDelete(NTSTATUS status)
{
    return status == STATUS_NOT_IMPLEMENTED || status == STATUS_INVALID_INFO_CLASS || status == STATUS_INVALID_PARAMETER
        || status == STATUS_NOT_SUPPORTED || status == STATUS_INVALID_DEVICE_REQUEST || status == STATUS_INVALID_LEVEL;
}

// An open that deletes the file when it is closed is recorded as an open and
// a delete: one that the file's read-only attribute refused reached the file,
// and its delete failed; any other failure is the open's.
void RecordOpen(ULONG options, const std::wstring& path, NTSTATUS status)
{
    bool deletes = (options & FILE_DELETE_ON_CLOSE) != 0;
    bool reached = status >= 0 || (deletes && status == STATUS_CANNOT_DELETE);
    Record(L"open " + path, reached);
    if (deletes && reached)
        Record(L"delete " + path, status >= 0);
}

bool IsDelete(FILE_INFORMATION_CLASS informationClass)
{
    return informationClass == FileDispositionInformation || informationClass == kFileDispositionInformationEx;
}

// --- The simulated file system -------------------------------------------

struct SimulatedHandle {
    size_t node;
    bool mayDelete;
    bool deletePending = false;
    int dotsListed = 0;       // "." and ".." come first
    std::wstring listedUpTo;  // the listing goes on after this name
    size_t listedSlots = 0;   // where the volume lists in the order written: after this many entries
    // A handle on the folder that holds the simulated root ("\\?\S:\" for
    // "\\?\S:\root"), which lists the root alone.
    bool aboveRoot = false;
};

std::map<ULONG_PTR, SimulatedHandle>& SimulatedHandles()
{
    static std::map<ULONG_PTR, SimulatedHandle> handles;
    return handles;
}

// Counts up and is not wound back, even when SimulatedRoot drops the open handles, so a closed
// handle's number does not come to stand for another node.
ULONG_PTR& NextSimulatedHandle()
{
    static ULONG_PTR next = 0x10000;
    return next;
}

// Every simulated call first lets a test change the tree, and counts against
// the budget; false once the budget is spent.
bool StartSimulatedCall(const wchar_t* kind, HANDLE handle)
{
    SimulatedFileSystem& fs = Simulation();
    if (BeforeEachCall())
        BeforeEachCall()(std::wstring(kind) + L" " + PathOf(handle));
    ++fs.calls;
    // A holder that lets go: a classic delete then happens (MS-FSCC 2.4.11:
    // the file goes when its last handle closes).
    for (const std::pair<size_t, size_t>& release : fs.releases) {
        SimulatedNode& held = fs.nodes[release.first];
        if (fs.calls >= release.second && held.deletePending && !held.gone) {
            held.gone = true;
            ++fs.deleted;
        }
    }
    return fs.calls <= fs.callBudget;
}

// The pointer leads into a std::map, so opening more handles leaves it valid; closing this handle
// or calling SimulatedRoot does not.
SimulatedHandle* FindSimulated(HANDLE handle)
{
    auto found = SimulatedHandles().find(reinterpret_cast<ULONG_PTR>(handle));
    return found == SimulatedHandles().end() ? NULL : &found->second;
}

// A call that the simulation answers: every call while it stands in for the
// file system; only those on its own handles while it is mounted among real files.
bool Simulates(HANDLE handle)
{
    // While unmounted, an unknown handle is claimed as well and gets kInvalidHandle from the
    // simulation instead of reaching the system. While mounted, a NULL root directory is not
    // claimed, which leaves RecordedNtCreateFile to try the path.
    return Simulation().on && (!Simulation().mounted || FindSimulated(handle) != NULL);
}

// Takes the address of a local as the current stack position and keeps the greatest distance from
// stackTop. The stack grows downwards, so a deeper call has a lower address; stackTop must belong
// to the same thread's stack, and NULL turns the measuring off.
void NoteStack()
{
    char here;
    SimulatedFileSystem& fs = Simulation();
    if (fs.stackTop != NULL && fs.stackTop > &here && static_cast<size_t>(fs.stackTop - &here) > fs.stackUsed)
        fs.stackUsed = static_cast<size_t>(fs.stackTop - &here);
}

// Looks one link deep: a link to a folder counts as a folder, a link to another link does not. A
// link's target must be a valid index.
bool IsFolderNode(const SimulatedNode& node)
{
    const std::vector<SimulatedNode>& nodes = Simulation().nodes;
    return node.kind == SimulatedNode::FOLDER
        || (node.kind == SimulatedNode::LINK && nodes[node.target].kind == SimulatedNode::FOLDER);
}

// The attributes a handle on the node shows.
ULONG AttributesOf(const SimulatedNode& node)
{
    // A link to a folder shows as directory and reparse point together. A node that is no link but
    // has a reparse tag gets the reparse attribute too.
    ULONG kind = IsFolderNode(node) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
    return node.kind == SimulatedNode::LINK || node.reparseTag != 0 ? kind | FILE_ATTRIBUTE_REPARSE_POINT : kind;
}

// The attributes the listing shows.
ULONG ListedAttributesOf(const SimulatedNode& node)
{
    // A listedPlain node hides its reparse attribute from the listing alone. SimulatedQuery still
    // reports it, so the two answers differ for such a node.
    ULONG attributes = AttributesOf(node);
    return node.listedPlain ? attributes & ~static_cast<ULONG>(FILE_ATTRIBUTE_REPARSE_POINT) : attributes;
}

ULONG TagOf(const SimulatedNode& node)
{
    // A link that was given no tag of its own passes as a symbolic link.
    if (node.kind == SimulatedNode::LINK)
        return node.reparseTag != 0 ? node.reparseTag : kReparseTagSymlink;
    return node.reparseTag;
}

ULONG ListedTagOf(const SimulatedNode& node)
{
    // The attribute decides first: an entry listed without it has tag 0 even if listedTag is set.
    // Otherwise listedTag overrides the tag a query on the handle would give.
    if (!(ListedAttributesOf(node) & FILE_ATTRIBUTE_REPARSE_POINT))
        return 0;
    return node.listedTag != 0 ? node.listedTag : TagOf(node);
}

// Leaves WalkHandles and OpenHandles alone; callers that open on behalf of the walk update both.
// The handle from SimulatedRoot is not counted, so closing it does not lower the count.
HANDLE NewSimulatedHandle(size_t node, bool mayDelete, const std::wstring& path)
{
    HANDLE handle = reinterpret_cast<HANDLE>(NextSimulatedHandle()++);
    SimulatedHandle state;
    state.node = node;
    state.mayDelete = mayDelete;
    SimulatedHandles()[reinterpret_cast<ULONG_PTR>(handle)] = state;
    HandlePaths()[handle] = path;
    return handle;
}

// The folder that holds the simulated root, with its separator: "\\?\S:\".
std::wstring AboveRootPath()
{
    const std::wstring& root = Simulation().rootPath;
    return root.substr(0, root.rfind(L'\\') + 1);
}

// The final path a handle reads (GetFinalPathNameByHandleW, NtQueryObject).
std::wstring FinalPathOf(const SimulatedHandle& object);

// The root by its NT path ("\\??\\S:\\root"), and the folder that holds it
// ("\\??\\S:\\"), which lists the root alone; false for any other name.
bool OpenRootByPath(const std::wstring& name, ACCESS_MASK access, ULONG options, PHANDLE handle)
{
    const std::wstring& root = Simulation().rootPath;
    bool isRoot = root.compare(0, 4, L"\\\\?\\") == 0 && name == L"\\??\\" + root.substr(4);
    if (!isRoot && name != L"\\??\\" + AboveRootPath().substr(4))
        return false;
    std::wstring path = isRoot ? root : AboveRootPath();
    *handle = NewSimulatedHandle(0, isRoot && (access & DELETE) != 0, path);
    FindSimulated(*handle)->aboveRoot = !isRoot;
    WalkHandles().insert(*handle);
    ++OpenHandles();
    RecordOpen(options, path, 0);
    return true;
}

// NTFS opens by the long name or the 8.3 short one; OBJ_CASE_INSENSITIVE
// ignores case (Microsoft: OBJECT_ATTRIBUTES; MS-FSCC 2.1.5.2).
bool OpensByName(const SimulatedNode& node, const std::wstring& name, bool ignoreCase)
{
    for (const std::wstring* own : {&node.name, &node.shortName}) {
        if (!own->empty() && (ignoreCase ? _wcsicmp(own->c_str(), name.c_str()) == 0 : *own == name))
            return true;
    }
    return false;
}

// NtCreateFile with FILE_OPEN: STATUS_OBJECT_NAME_NOT_FOUND for no such
// name, STATUS_NOT_A_DIRECTORY and STATUS_FILE_IS_A_DIRECTORY for the
// options' kinds, STATUS_DELETE_PENDING for a name whose delete waits
// (Windows; Wine opens it: opensDeletePending), STATUS_ACCESS_DENIED and
// STATUS_SHARING_VIOLATION for DELETE refused, STATUS_CANNOT_DELETE for
// FILE_DELETE_ON_CLOSE on a read-only file (Microsoft: NtCreateFile;
// MS-FSCC 2.1.5; checked by platform_conformance). The case of a name:
// without OBJ_CASE_INSENSITIVE it matches exactly, as on Windows with
// obcaseinsensitive 0 (the policy "System objects: Require case insensitivity
// for non-Windows subsystems" off), where names that differ only in case can
// be two entries of one folder and an open that ignores case reaches one of
// them, the first here (Microsoft: OBJECT_ATTRIBUTES; KB 100625); with
// foldsEveryName every open ignores case, as with its default 1 (Wine 8 too,
// platform_conformance). A folder marked case-sensitive matches case for case
// whatever the flag (Microsoft: FILE_CASE_SENSITIVE_INFORMATION; "Per-directory
// case sensitivity and WSL": every process sees both names).
NTSTATUS SimulatedCreate(PHANDLE handle, ACCESS_MASK access, POBJECT_ATTRIBUTES attributes, ULONG options)
{
    NoteStack();
    SimulatedFileSystem& fs = Simulation();
    SimulatedHandle* parent = FindSimulated(attributes->RootDirectory);
    std::wstring name = NameOf(attributes->ObjectName);
    // Unrecorded trees are thousands of levels deep: their paths would fill the memory.
    std::wstring path = fs.record ? PathOf(attributes->RootDirectory) + L"\\" + name : std::wstring();
    if (BeforeEachCall())
        BeforeEachCall()(L"open " + path);
    if (BeforeEachOpen())
        BeforeEachOpen()(path);
    if (attributes->RootDirectory == NULL && OpenRootByPath(name, access, options, handle))
        return 0;
    if (parent == NULL)
        return STATUS_INVALID_HANDLE;
    if (++fs.calls > fs.callBudget)
        return STATUS_ACCESS_DENIED;
    const std::vector<size_t>& children = fs.nodes[parent->node].children;
    bool ignoreCase = !fs.nodes[parent->node].caseSensitive
        && (fs.foldsEveryName || (attributes->Attributes & OBJ_CASE_INSENSITIVE) != 0);
    auto named = [&](size_t index) { return !fs.nodes[index].gone && OpensByName(fs.nodes[index], name, ignoreCase); };
    auto child = std::find_if(children.begin(), children.end(), named);
    if (child == children.end()) {
        RecordOpen(options, path, STATUS_OBJECT_NAME_NOT_FOUND);
        return STATUS_OBJECT_NAME_NOT_FOUND;
    }
    if (fs.opensLastOfEqualNames)
        child = std::find_if(children.rbegin(), children.rend(), named).base() - 1;
    size_t node = *child;
    if (fs.nodes[node].kind == SimulatedNode::LINK && (fs.opensFollowLinks || !(options & FILE_OPEN_REPARSE_POINT))) {
        node = fs.nodes[node].target;
        if (fs.nodes[node].gone) {
            RecordOpen(options, path, STATUS_OBJECT_NAME_NOT_FOUND);
            return STATUS_OBJECT_NAME_NOT_FOUND;
        }
    }
    bool isFolder = IsFolderNode(fs.nodes[node]);
    if (((options & FILE_DIRECTORY_FILE) && !isFolder) || ((options & FILE_NON_DIRECTORY_FILE) && isFolder)) {
        NTSTATUS status = isFolder ? STATUS_FILE_IS_A_DIRECTORY : STATUS_NOT_A_DIRECTORY;
        RecordOpen(options, path, status);
        return status;
    }
    const SimulatedNode& reached = fs.nodes[node];
    bool deleteOnClose = (options & FILE_DELETE_ON_CLOSE) != 0;
    NTSTATUS refused = reached.deletePending && !fs.opensDeletePending ? STATUS_DELETE_PENDING
        : (access & DELETE) && reached.denied                          ? STATUS_ACCESS_DENIED
        : (access & DELETE) && reached.inUse                           ? STATUS_SHARING_VIOLATION
        : deleteOnClose && reached.undeletable                         ? STATUS_CANNOT_DELETE
                                                                       : 0;
    if (deleteOnClose)
        fs.deletionsAsked.push_back(node);
    if (refused != 0) {
        RecordOpen(options, path, refused);
        return refused;
    }
    if (access & DELETE)
        fs.openedForDeletion.push_back(node);
    fs.deepestOpened = std::max(fs.deepestOpened, fs.nodes[node].depth);
    *handle = NewSimulatedHandle(node, (access & DELETE) != 0, path);
    FindSimulated(*handle)->deletePending = deleteOnClose;
    WalkHandles().insert(*handle);
    ++OpenHandles();
    RecordOpen(options, path, 0);
    return 0;
}

// Writes 16 bytes, the lowest first: low fills bytes 0 to 7 and high bytes 8 to 15. A low of
// 0x0102 puts 2 in byte 0 and 1 in byte 1.
void PutIdentity(BYTE* field, ULONGLONG low, ULONGLONG high)
{
    for (int i = 0; i < 8; ++i) {
        field[i] = static_cast<BYTE>(low >> (8 * i));
        field[8 + i] = static_cast<BYTE>(high >> (8 * i));
    }
}

// One listed entry at offset, as the system lays them out: 8-byte aligned,
// in the layout of the class asked for.
bool PutEntry(BYTE* buffer, ULONG length, ULONG* used, ULONG* previous, FILE_INFORMATION_CLASS listingClass,
              const std::wstring& name, ULONG attributes, ULONG tag, ULONGLONG id, ULONGLONG idHigh,
              const std::wstring& shortName)
{
    ULONG offset = (*used + 7) & ~7u;
    bool wide = listingClass == kFileIdExtdDirectoryInformation;
    size_t fixed = wide ? offsetof(FILE_ID_EXTD_DIR_INFO, FileName) : offsetof(FILE_ID_BOTH_DIR_INFORMATION, FileName);
    ULONG size = static_cast<ULONG>(fixed + name.size() * sizeof(WCHAR));
    if (offset + size > length)
        return false;
    ZeroMemory(buffer + offset, fixed);
    if (wide) {
        FILE_ID_EXTD_DIR_INFO* entry = reinterpret_cast<FILE_ID_EXTD_DIR_INFO*>(buffer + offset);
        entry->FileAttributes = attributes;
        entry->FileNameLength = static_cast<ULONG>(name.size() * sizeof(WCHAR));
        entry->ReparsePointTag = tag;
        PutIdentity(entry->FileId.Identifier, id, idHigh);
        std::copy(name.begin(), name.end(), entry->FileName);
    } else {
        // EaSize holds a reparse point's tag.
        FILE_ID_BOTH_DIR_INFORMATION* entry = reinterpret_cast<FILE_ID_BOTH_DIR_INFORMATION*>(buffer + offset);
        entry->FileAttributes = attributes;
        entry->FileNameLength = static_cast<ULONG>(name.size() * sizeof(WCHAR));
        entry->EaSize = tag;
        entry->ShortNameLength = static_cast<CCHAR>(std::min<size_t>(shortName.size(), 12) * sizeof(WCHAR));
        std::copy(shortName.begin(), shortName.begin() + entry->ShortNameLength / sizeof(WCHAR), entry->ShortName);
        entry->FileId.QuadPart = static_cast<LONGLONG>(id);
        std::copy(name.begin(), name.end(), entry->FileName);
    }
    // NextEntryOffset is the first field of both layouts.
    if (*used > 0)
        *reinterpret_cast<ULONG*>(buffer + *previous) = offset - *previous;
    *previous = offset;
    *used = offset + size;
    return true;
}

// A listing's file name, as NTFS matches it without wildcards: the long
// name or the short one, case ignored (Microsoft: NtQueryDirectoryFile,
// FileName; FsRtlIsNameInExpression with IgnoreCase).
bool MatchesListedName(const SimulatedNode& node, const UNICODE_STRING* fileName)
{
    if (fileName == NULL || fileName->Length == 0)
        return true;
    std::wstring wanted(fileName->Buffer, fileName->Length / sizeof(WCHAR));
    return _wcsicmp(node.name.c_str(), wanted.c_str()) == 0
        || (!node.shortName.empty() && _wcsicmp(node.shortName.c_str(), wanted.c_str()) == 0);
}

// "." and "..", first in a listing; false where one does not fit.
bool ListDots(SimulatedHandle* folder, PIO_STATUS_BLOCK io, BYTE* bytes, ULONG length, ULONG* used, ULONG* previous,
              FILE_INFORMATION_CLASS listingClass, BOOLEAN singleEntry)
{
    const SimulatedNode& node = Simulation().nodes[folder->node];
    while (folder->dotsListed < 2 && !(singleEntry && *used > 0)) {
        const wchar_t* dots = folder->dotsListed == 0 ? L"." : L"..";
        if (!PutEntry(bytes, length, used, previous, listingClass, dots, FILE_ATTRIBUTE_DIRECTORY, 0, node.id,
                      node.idHigh, std::wstring()))
            return false;
        ++folder->dotsListed;
        io->Information = *used;
    }
    return true;
}

// The folder that holds the root lists the root alone, by its name in rootPath.
NTSTATUS ListAboveRoot(SimulatedHandle* folder, PIO_STATUS_BLOCK io, BYTE* bytes, ULONG length, ULONG* used,
                       ULONG* previous, FILE_INFORMATION_CLASS listingClass, const UNICODE_STRING* fileName)
{
    const SimulatedFileSystem& fs = Simulation();
    SimulatedNode root = fs.nodes[0];
    root.name = fs.rootPath.substr(fs.rootPath.rfind(L'\\') + 1);
    ULONGLONG id = fs.aboveListsRootWithId != 0 ? fs.aboveListsRootWithId : root.id;
    if (folder->listedUpTo.empty() && MatchesListedName(root, fileName)
        && PutEntry(bytes, length, used, previous, listingClass, root.name, AttributesOf(root), 0, id, root.idHigh,
                    std::wstring())) {
        io->Information = *used;
        folder->listedUpTo = root.name;
    }
    return *used > 0 ? 0 : STATUS_NO_MORE_FILES;
}

// NtQueryDirectoryFile: entries 8-byte aligned, NextEntryOffset 0 on the
// last one in the buffer, IoStatusBlock.Information the bytes written;
// STATUS_BUFFER_OVERFLOW where not even one entry fits, STATUS_NO_MORE_FILES
// at the end, STATUS_INVALID_INFO_CLASS for a class the volume lacks; with a
// file name, only the entries it matches, "." and ".." not among them
// (Microsoft: NtQueryDirectoryFile, ZwQueryDirectoryFile; MS-FSCC 2.4 for
// the layouts and 2.4.17 for ShortName). NTFS lists by name, FAT in the order
// the entries were written (Microsoft: FindFirstFileW); a listing that goes on
// takes up after the last entry it gave.
NTSTATUS SimulatedListing(HANDLE handle, PIO_STATUS_BLOCK io, PVOID buffer, ULONG length,
                          FILE_INFORMATION_CLASS listingClass, BOOLEAN restart, BOOLEAN singleEntry,
                          const UNICODE_STRING* fileName)
{
    NoteStack();
    SimulatedFileSystem& fs = Simulation();
    if (!StartSimulatedCall(L"list", handle))
        return STATUS_ACCESS_DENIED;
    SimulatedHandle* folder = FindSimulated(handle);
    if (folder == NULL)
        return STATUS_INVALID_HANDLE;
    if (listingClass != FileIdBothDirectoryInformation
        && !(listingClass == kFileIdExtdDirectoryInformation && fs.hasWideIds))
        return STATUS_INVALID_INFO_CLASS;
    // A listing for one name is a search, not the folder's listing: recorded as "find <path>\<name>".
    bool search = fileName != NULL && fileName->Length > 0;
    if (restart) {
        folder->dotsListed = search ? 2 : 0;
        folder->listedUpTo.clear();
        folder->listedSlots = 0;
        if (!search)
            fs.listedFolders.push_back(folder->node);
        Record(search ? L"find " + PathOf(handle) + L"\\" + NameOf(fileName) : L"list " + PathOf(handle), true);
    }
    BYTE* bytes = static_cast<BYTE*>(buffer);
    ULONG used = 0, previous = 0;
    const SimulatedNode& node = fs.nodes[folder->node];
    if (!ListDots(folder, io, bytes, length, &used, &previous, listingClass, singleEntry))
        return used > 0 ? 0 : STATUS_BUFFER_OVERFLOW;
    if (singleEntry && used > 0)
        return 0;
    if (folder->aboveRoot)
        return ListAboveRoot(folder, io, bytes, length, &used, &previous, listingClass, fileName);
    size_t lastPut = kOutsideTheTree;
    for (size_t slot = 0; slot < node.children.size(); ++slot) {
        size_t index = node.children[slot];
        const SimulatedNode& child = fs.nodes[index];
        bool given = fs.listsInOrderWritten ? slot < folder->listedSlots
                                            : !folder->listedUpTo.empty() && child.name <= folder->listedUpTo;
        if (child.gone || given || !MatchesListedName(child, fileName))
            continue;
        bool targetId = child.kind == SimulatedNode::LINK && fs.linksListTargetIdentity;
        const SimulatedNode& identified = targetId ? fs.nodes[child.target] : child;
        ULONGLONG listedId = child.listedId != 0 ? child.listedId : identified.id;
        if (!PutEntry(bytes, length, &used, &previous, listingClass, child.name, ListedAttributesOf(child),
                      ListedTagOf(child), listedId, identified.idHigh, child.shortName)) {
            if (lastPut != kOutsideTheTree)
                fs.listingEnds.push_back(lastPut);
            return used > 0 ? 0 : STATUS_BUFFER_OVERFLOW;
        }
        io->Information = used;
        folder->listedUpTo = child.name;
        folder->listedSlots = slot + 1;
        lastPut = index;
        if (singleEntry)
            break;
    }
    return used > 0 ? 0 : STATUS_NO_MORE_FILES;
}

// As above; a volume whose listing ends with a success that wrote nothing
// (IoStatusBlock.Information 0) leaves the buffer as the last call left it.
NTSTATUS SimulatedList(HANDLE handle, PIO_STATUS_BLOCK io, PVOID buffer, ULONG length,
                       FILE_INFORMATION_CLASS listingClass, BOOLEAN restart, BOOLEAN singleEntry,
                       const UNICODE_STRING* fileName)
{
    io->Information = 0;
    NTSTATUS status = SimulatedListing(handle, io, buffer, length, listingClass, restart, singleEntry, fileName);
    if (status == STATUS_NO_MORE_FILES && Simulation().endsWithNoBytes) {
        io->Information = 0;
        return 0;
    }
    return status;
}

// NtQueryInformationFile: FileAttributeTagInformation (MS-FSCC 2.4.6),
// FileIdInformation (2.4.21, its volume serial and 128-bit id),
// FileInternalInformation (2.4.22); STATUS_INVALID_INFO_CLASS otherwise.
NTSTATUS SimulatedQuery(HANDLE handle, PVOID buffer, ULONG length, FILE_INFORMATION_CLASS informationClass)
{
    if (!StartSimulatedCall(L"query", handle))
        return STATUS_ACCESS_DENIED;
    SimulatedHandle* object = FindSimulated(handle);
    if (object == NULL)
        return STATUS_INVALID_HANDLE;
    const SimulatedNode& node = Simulation().nodes[object->node];
    if (informationClass == FileAttributeTagInformation && length >= 8) {
        ULONG* tag = static_cast<ULONG*>(buffer);
        tag[0] = AttributesOf(node);
        tag[1] = TagOf(node);
        return 0;
    }
    if (informationClass == kFileIdInformation && Simulation().fileIdInformationAnswer != 0)
        return Simulation().fileIdInformationAnswer;
    if (informationClass == kFileIdInformation && length >= sizeof(FILE_ID_INFO)) {
        FILE_ID_INFO* wide = static_cast<FILE_ID_INFO*>(buffer);
        wide->VolumeSerialNumber = 0x5157;
        PutIdentity(wide->FileId.Identifier, node.id, node.idHigh);
        return 0;
    }
    if (informationClass == FileInternalInformation && length >= sizeof(FILE_INTERNAL_INFORMATION)) {
        static_cast<FILE_INTERNAL_INFORMATION*>(buffer)->IndexNumber.QuadPart = static_cast<LONGLONG>(node.id);
        return 0;
    }
    return STATUS_INVALID_INFO_CLASS;
}

// The delete dispositions (MS-FSCC 2.4.11 FileDispositionInformation,
// 2.4.12 FileDispositionInformationEx): STATUS_ACCESS_DENIED without DELETE
// access, STATUS_CANNOT_DELETE for a read-only file, STATUS_DIRECTORY_NOT_EMPTY
// for a folder that still lists an entry; the POSIX class answers posixAnswer
// where the volume lacks it (Wine: STATUS_NOT_IMPLEMENTED).
NTSTATUS SimulatedSet(HANDLE handle, PVOID buffer, FILE_INFORMATION_CLASS informationClass)
{
    SimulatedFileSystem& fs = Simulation();
    if (!StartSimulatedCall(L"set", handle))
        return STATUS_ACCESS_DENIED;
    SimulatedHandle* object = FindSimulated(handle);
    if (object == NULL)
        return STATUS_INVALID_HANDLE;
    if (!IsDelete(informationClass))
        return STATUS_INVALID_INFO_CLASS;
    bool posix = informationClass == kFileDispositionInformationEx;
    if (posix)
        ++fs.posixAttempts;
    if (posix && !fs.hasPosixDelete)
        return fs.posixAnswer;
    bool wanted = posix ? (*static_cast<ULONG*>(buffer) & 1) != 0 : *static_cast<BOOLEAN*>(buffer) != 0;
    if (wanted)
        fs.deletionsAsked.push_back(object->node);
    SimulatedNode& node = fs.nodes[object->node];
    bool empty =
        std::none_of(node.children.begin(), node.children.end(), [&](size_t child) { return !fs.nodes[child].gone; });
    NTSTATUS status = !object->mayDelete ? STATUS_ACCESS_DENIED
        : node.undeletable               ? STATUS_CANNOT_DELETE
        : !empty                         ? STATUS_DIRECTORY_NOT_EMPTY
                                         : 0;
    Record(L"delete " + PathOf(handle), status == 0);
    if (status != 0 || !wanted)
        return status;
    // POSIX semantics take the name away at once, whoever else holds the file.
    if (posix) {
        node.gone = true;
        ++fs.deleted;
    } else {
        object->deletePending = true;
    }
    return 0;
}

// NtClose: a classic delete happens at the last handle's close (MS-FSCC
// 2.4.11); another holder (heldOpen) keeps the name listed until it lets go.
NTSTATUS SimulatedClose(HANDLE handle)
{
    // A close always goes through, past the budget too: handles still add up.
    StartSimulatedCall(L"close", handle);
    SimulatedHandle* object = FindSimulated(handle);
    if (object == NULL)
        return STATUS_INVALID_HANDLE;
    SimulatedNode& node = Simulation().nodes[object->node];
    // A classic delete happens at the last close; another holder delays it.
    if (object->deletePending && !node.gone && node.heldOpen) {
        node.deletePending = true;
        if (node.releasedAfterCalls != 0)
            Simulation().releases.push_back({object->node, Simulation().calls + node.releasedAfterCalls});
    } else if (object->deletePending && !node.gone) {
        node.gone = true;
        ++Simulation().deleted;
    }
    Record(L"close " + PathOf(handle), true);
    SimulatedHandles().erase(reinterpret_cast<ULONG_PTR>(handle));
    return 0;
}

// Climbs from the node to the root at index 0, putting each name in front. A branch whose top has
// no parent gets the drive S: instead of rootPath: "y" under an outside "x" gives "\\?\S:\x\y".
// That test must come before the loop steps on, since kOutsideTheTree is no valid index.
std::wstring SimulatedPath(size_t index)
{
    const std::vector<SimulatedNode>& nodes = Simulation().nodes;
    std::wstring path;
    for (; index != 0; index = nodes[index].parent) {
        path = L"\\" + nodes[index].name + path;
        if (nodes[index].parent == kOutsideTheTree)
            return L"\\\\?\\S:" + path;
    }
    return Simulation().rootPath + path;
}

std::wstring FinalPathOf(const SimulatedHandle& object)
{
    if (object.aboveRoot)
        return AboveRootPath();
    const SimulatedNode& node = Simulation().nodes[object.node];
    return node.finalPath.empty() ? SimulatedPath(object.node) : node.finalPath;
}

// "\??\X:\..." and "X:\..." as "\\?\X:\...", without a trailing separator.
std::wstring ExtendedForm(std::wstring path)
{
    if (path.compare(0, 4, L"\\??\\") == 0)
        path = L"\\\\?\\" + path.substr(4);
    else if (path.size() > 2 && path[1] == L':')
        path = L"\\\\?\\" + path;
    // "\\?\X:\" is 7 characters long, so a drive's root keeps its separator while "\\?\X:\a\"
    // loses the last one.
    while (path.size() > 7 && path.back() == L'\\')
        path.pop_back();
    return path;
}

// The simulated node a path names while the tree is mounted, links followed
// unless followLinks is false (and opens do not follow them anyway);
// kOutsideTheTree for a path the simulation does not hold.
size_t MountedNode(const std::wstring& path, bool followLinks)
{
    SimulatedFileSystem& fs = Simulation();
    if (!fs.on || !fs.mounted || fs.nodes.empty())
        return kOutsideTheTree;
    std::wstring wanted = ExtendedForm(path);
    for (size_t index = 0; index < fs.nodes.size(); ++index) {
        bool inTree = true;
        // A node can be reached if it and each folder above it, short of the root, are still
        // present and the chain ends at the root. A deleted folder thus hides what lies below it.
        for (size_t at = index; at != 0 && inTree; at = fs.nodes[at].parent)
            inTree = fs.nodes[at].parent != kOutsideTheTree && !fs.nodes[at].gone;
        // Case is ignored here, unlike the child lookup in SimulatedCreate. The first node that
        // matches, in order of creation, is taken.
        if (!inTree || _wcsicmp(SimulatedPath(index).c_str(), wanted.c_str()) != 0)
            continue;
        // Overwriting the loop's index is harmless because the function returns right after; one
        // link is followed, not a chain.
        if (fs.nodes[index].kind == SimulatedNode::LINK && (followLinks || fs.opensFollowLinks))
            index = fs.nodes[index].target;
        return fs.nodes[index].gone ? kOutsideTheTree : index;
    }
    return kOutsideTheTree;
}

// A simulated open by path of a mounted tree's node.
HANDLE OpenMounted(size_t node, ACCESS_MASK access, const std::wstring& path)
{
    SimulatedFileSystem& fs = Simulation();
    // Counts towards the budget but is not refused when it is spent, and neither the hooks nor the
    // refusals of SimulatedCreate apply.
    ++fs.calls;
    if (access & DELETE)
        fs.openedForDeletion.push_back(node);
    HANDLE handle = NewSimulatedHandle(node, (access & DELETE) != 0, path);
    WalkHandles().insert(handle);
    ++OpenHandles();
    Record(L"open " + path, true);
    return handle;
}

// The final path of a handle opened through the shared drive, in the form
// flags ask for; false for any other handle or form.
bool SharedFinalPath(HANDLE handle, DWORD flags, std::wstring* final)
{
    const SharedDrive& shared = DriveSharedAs();
    auto named = HandlePaths().find(handle);
    if (shared.drive.empty() || named == HandlePaths().end())
        return false;
    std::wstring path = ExtendedForm(named->second);
    std::wstring drive = L"\\\\?\\" + shared.drive;
    // The drive must be followed by a separator, so that a longer name that merely starts the same
    // does not match. ExtendedForm keeps the separator of a drive's root, so the root itself
    // passes.
    if (path.size() <= drive.size() || _wcsnicmp(path.c_str(), drive.c_str(), drive.size()) != 0
        || path[drive.size()] != L'\\')
        return false;
    std::wstring rest = path.substr(drive.size());
    // VOLUME_NAME_DOS is 0 and can be told just by the absence of the other three. With X: shared
    // as "host\share", "\\?\X:\a" becomes "\\?\UNC\host\share\a"; the NT form becomes
    // "\Device\Mup\host\share\a".
    if ((flags & (VOLUME_NAME_NT | VOLUME_NAME_NONE | VOLUME_NAME_GUID)) == 0)
        *final = L"\\\\?\\UNC\\" + shared.share + rest;
    else if ((flags & (VOLUME_NAME_NONE | VOLUME_NAME_GUID)) == 0)
        *final = L"\\Device\\Mup\\" + shared.share + rest;
    else
        return false;
    return true;
}

// The final path in the form flags ask for (Microsoft:
// GetFinalPathNameByHandleW): VOLUME_NAME_DOS "\\?\S:\...", VOLUME_NAME_NT
// the volume's device and the path below its drive; false where the volume
// has no name of that form (rust-lang/rust#79449 and winfsp#410 report
// ERROR_PATH_NOT_FOUND for the DOS form there).
bool SimulatedVolumeForm(DWORD flags, std::wstring* final)
{
    const SimulatedFileSystem& fs = Simulation();
    DWORD volume = flags & (VOLUME_NAME_NT | VOLUME_NAME_NONE | VOLUME_NAME_GUID);
    if (volume == VOLUME_NAME_DOS)
        return !fs.noDosName;
    if (volume != VOLUME_NAME_NT || fs.noNtName)
        return false;
    // "\\?\S:\rest" is "<device>\rest".
    if (final->compare(0, 4, L"\\\\?\\") == 0 && final->size() >= 6 && (*final)[5] == L':')
        *final = fs.ntVolume + final->substr(6);
    return true;
}

// --- Scripted drives ------------------------------------------------------

// The scripted drive a path lies on, or NULL; rest: the path below its root.
// "\\?\" and "\??\" are set aside, and "UNC\server\share" is "\\server\share".
ScriptedDrive* ScriptedDriveOf(const std::wstring& path, std::wstring* rest)
{
    std::wstring plain = path;
    if (plain.compare(0, 4, L"\\\\?\\") == 0 || plain.compare(0, 4, L"\\??\\") == 0)
        plain = plain.substr(4);
    if (_wcsnicmp(plain.c_str(), L"UNC\\", 4) == 0)
        plain = L"\\\\" + plain.substr(4);
    for (ScriptedDrive& drive : ScriptedDrives()) {
        size_t length = drive.root.size() - 1;  // without its separator
        if (plain.size() >= length && _wcsnicmp(plain.c_str(), drive.root.c_str(), length) == 0
            && (plain.size() == length || plain[length] == L'\\')) {
            *rest = plain.size() > length + 1 ? plain.substr(length + 1) : std::wstring();
            return &drive;
        }
    }
    return NULL;
}

// What an open of a path on a scripted drive answers, as CreateFileW's error
// and as NtCreateFile's status (which ntdll maps to that error: Microsoft,
// "Mapping NT Status Error Codes to Win32 Error Codes", KB 113996; Wine's
// RtlNtStatusToDosError has the same rows); false where it goes on. The root
// of an EMPTY drive is asked of the system.
// - NO_MEDIUM: STATUS_NO_MEDIA_IN_DEVICE, ERROR_NOT_READY ("The device is not
//   ready", Microsoft: System Error Codes 0-499), what a card reader or DVD
//   drive with nothing in it answers an open; GetDriveTypeW still answers
//   DRIVE_REMOVABLE or DRIVE_CDROM, as the type is the device's, not the
//   medium's (Microsoft: GetDriveTypeW). Where the critical-error boxes are on,
//   Windows first shows "There is no disk in the drive" (Microsoft: SetErrorMode).
// - NO_SERVER: STATUS_BAD_NETWORK_PATH, ERROR_BAD_NETPATH ("The network path
//   was not found"), given once the redirector's wait for the server ends.
// - EMPTY: the last part missing, STATUS_OBJECT_NAME_NOT_FOUND and
//   ERROR_FILE_NOT_FOUND; a part before it, STATUS_OBJECT_PATH_NOT_FOUND and
//   ERROR_PATH_NOT_FOUND (Microsoft: NtCreateFile; checked by platform_conformance).
bool ScriptedFailure(const ScriptedDrive& drive, const std::wstring& rest, DWORD* error, NTSTATUS* status)
{
    bool deeper = rest.find(L'\\') != std::wstring::npos;
    switch (rest.empty() && drive.answer == ScriptedDrive::EMPTY ? ScriptedDrive::ANSWERS : drive.answer) {
    case ScriptedDrive::NO_MEDIUM:
        *error = ERROR_NOT_READY;
        *status = STATUS_NO_MEDIA_IN_DEVICE;
        return true;
    case ScriptedDrive::NO_SERVER:
        *error = ERROR_BAD_NETPATH;
        *status = STATUS_BAD_NETWORK_PATH;
        return true;
    case ScriptedDrive::EMPTY:
        *error = deeper ? ERROR_PATH_NOT_FOUND : ERROR_FILE_NOT_FOUND;
        *status = deeper ? STATUS_OBJECT_PATH_NOT_FOUND : STATUS_OBJECT_NAME_NOT_FOUND;
        return true;
    default:
        return false;
    }
}

}  // namespace

std::vector<ScriptedDrive>& ScriptedDrives()
{
    static std::vector<ScriptedDrive> drives;
    return drives;
}

// GetDriveTypeW takes a root with its trailing separator ("R:\",
// "\\server\share\"; Microsoft: GetDriveTypeW).
UINT WINAPI RecordedGetDriveTypeW(LPCWSTR root)
{
    for (const ScriptedDrive& drive : ScriptedDrives()) {
        if (root != NULL && _wcsicmp(root, drive.root.c_str()) == 0)
            return drive.type;
    }
    return GetDriveTypeW(root);
}

SharedDrive& DriveSharedAs()
{
    static SharedDrive drive;
    return drive;
}

std::vector<std::wstring>& RecordedCalls()
{
    static std::vector<std::wstring> calls;
    return calls;
}

// Handles in WalkHandles that are not closed yet; a walk that closes what it opened brings this
// back to where it started.
int& OpenHandles()
{
    static int open = 0;
    return open;
}

// Gives a handle opened elsewhere a path, so that its calls are not recorded under "?". It does
// not join WalkHandles, so closing it leaves OpenHandles as it was.
void NameRecordedHandle(HANDLE handle, const std::wstring& path)
{
    HandlePaths()[handle] = path;
}

std::function<void(const std::wstring& path)>& BeforeEachOpen()
{
    static std::function<void(const std::wstring& path)> hook;
    return hook;
}

// Called after a successful real open by RecordedNtCreateFile, once the handle is registered;
// simulated opens do not call it.
std::function<void(const std::wstring& path)>& AfterEachOpen()
{
    static std::function<void(const std::wstring& path)> hook;
    return hook;
}

// Simulated calls alone run this hook. It gets a word and a path, such as "list" or "set" with the
// folder; information and volume queries both come as "query".
std::function<void(const std::wstring& call)>& BeforeEachCall()
{
    static std::function<void(const std::wstring& call)> hook;
    return hook;
}

SimulatedFileSystem& Simulation()
{
    static SimulatedFileSystem fs;
    return fs;
}

HANDLE SimulatedRoot()
{
    SimulatedFileSystem& fs = Simulation();
    // The root must be node 0, where the climbs through parents stop. An existing tree is kept,
    // but every simulated handle from before becomes invalid.
    if (fs.nodes.empty()) {
        SimulatedNode root;
        root.id = 1;
        fs.nodes.push_back(root);
    }
    SimulatedHandles().clear();
    return NewSimulatedHandle(0, true, fs.rootPath);
}

size_t AddSimulatedNode(SimulatedNode::Kind kind, size_t parent, const std::wstring& name)
{
    SimulatedFileSystem& fs = Simulation();
    if (fs.nodes.empty())
        SimulatedRoot();
    SimulatedNode node;
    node.kind = kind;
    node.name = name;
    node.parent = parent;
    node.id = fs.nodes.size() + 1;
    size_t index = fs.nodes.size();
    if (parent == kOutsideTheTree) {
        fs.nodes.push_back(node);
        return index;
    }
    node.depth = fs.nodes[parent].depth + 1;
    fs.nodes.push_back(node);
    std::vector<size_t>& children = fs.nodes[parent].children;
    // FAT marks a deleted entry's slot free, and a new entry takes the first
    // free one (Microsoft's FAT32 File System documentation: DIR_Name[0] 0xE5).
    if (fs.listsInOrderWritten) {
        auto freed = std::find_if(children.begin(), children.end(), [&](size_t child) { return fs.nodes[child].gone; });
        if (freed != children.end())
            *freed = index;
        else
            children.push_back(index);
        return index;
    }
    auto at = std::lower_bound(children.begin(), children.end(), name,
                               [&](size_t child, const std::wstring& key) { return fs.nodes[child].name < key; });
    children.insert(at, index);
    return index;
}

void RenameSimulatedNode(size_t index, const std::wstring& name)
{
    SimulatedFileSystem& fs = Simulation();
    fs.nodes[index].name = name;
    if (fs.nodes[index].parent == kOutsideTheTree || fs.listsInOrderWritten)
        return;
    std::vector<size_t>& children = fs.nodes[fs.nodes[index].parent].children;
    std::stable_sort(children.begin(), children.end(),
                     [&](size_t a, size_t b) { return fs.nodes[a].name < fs.nodes[b].name; });
}

std::wstring SimulatedPathOf(size_t node)
{
    return SimulatedPath(node);
}

NTSTATUS NTAPI RecordedNtCreateFile(PHANDLE handle, ACCESS_MASK access, POBJECT_ATTRIBUTES attributes,
                                    PIO_STATUS_BLOCK io, PLARGE_INTEGER allocation, ULONG fileAttributes, ULONG share,
                                    ULONG disposition, ULONG options, PVOID ea, ULONG eaLength)
{
    if (Simulates(attributes->RootDirectory))
        return SimulatedCreate(handle, access, attributes, options);
    if (attributes->RootDirectory == NULL) {
        std::wstring path = NameOf(attributes->ObjectName), rest;
        ScriptedDrive* drive = ScriptedDriveOf(path, &rest);
        DWORD error;
        NTSTATUS failure;
        if (drive != NULL) {
            ++drive->ntCreateFileOpens[path];
            if (ScriptedFailure(*drive, rest, &error, &failure)) {
                RecordOpen(options, path, failure);
                return failure;
            }
        }
        size_t node = MountedNode(path, !(options & FILE_OPEN_REPARSE_POINT));
        if (node != kOutsideTheTree) {
            *handle = OpenMounted(node, access, path);
            return 0;
        }
    }
    if (++Simulation().calls > Simulation().callBudget)
        return STATUS_ACCESS_DENIED;
    std::wstring name = NameOf(attributes->ObjectName);
    std::wstring path = attributes->RootDirectory ? PathOf(attributes->RootDirectory) + L"\\" + name : name;
    if (BeforeEachOpen())
        BeforeEachOpen()(path);
    NTSTATUS status = NtCreateFile(handle, access, attributes, io, allocation, fileAttributes, share, disposition,
                                   options, ea, eaLength);
    RecordOpen(options, path, status);
    if (NT_SUCCESS(status)) {
        HandlePaths()[*handle] = path;
        WalkHandles().insert(*handle);
        ++OpenHandles();
        if (AfterEachOpen())
            AfterEachOpen()(path);
    }
    return status;
}

NTSTATUS NTAPI RecordedNtQueryDirectoryFile(HANDLE folder, HANDLE event, PVOID apc, PVOID apcContext,
                                            PIO_STATUS_BLOCK io, PVOID buffer, ULONG length,
                                            FILE_INFORMATION_CLASS informationClass, BOOLEAN singleEntry,
                                            PUNICODE_STRING fileName, BOOLEAN restart)
{
    if (Simulates(folder))
        return SimulatedList(folder, io, buffer, length, informationClass, restart, singleEntry, fileName);
    if (++Simulation().calls > Simulation().callBudget)
        return STATUS_ACCESS_DENIED;
    NTSTATUS status = NtQueryDirectoryFile(folder, event, apc, apcContext, io, buffer, length, informationClass,
                                           singleEntry, fileName, restart);
    // Like the POSIX delete, a listing class the system lacks is not recorded.
    if (restart && status != STATUS_INVALID_INFO_CLASS)
        Record(L"list " + PathOf(folder), NT_SUCCESS(status) || status == STATUS_NO_MORE_FILES);
    return status;
}

NTSTATUS NTAPI RecordedNtQueryInformationFile(HANDLE handle, PIO_STATUS_BLOCK io, PVOID buffer, ULONG length,
                                              FILE_INFORMATION_CLASS informationClass)
{
    if (Simulates(handle))
        return SimulatedQuery(handle, buffer, length, informationClass);
    // Real queries are neither recorded nor counted, whereas simulated ones use up the budget.
    return NtQueryInformationFile(handle, io, buffer, length, informationClass);
}

NTSTATUS NTAPI RecordedNtSetInformationFile(HANDLE handle, PIO_STATUS_BLOCK io, PVOID buffer, ULONG length,
                                            FILE_INFORMATION_CLASS informationClass)
{
    if (Simulates(handle))
        return SimulatedSet(handle, buffer, informationClass);
    if (informationClass == kFileDispositionInformationEx)
        ++Simulation().posixAttempts;
    NTSTATUS status = NtSetInformationFile(handle, io, buffer, length, informationClass);
    if (IsDelete(informationClass) && !LacksPosixDelete(status))
        Record(L"delete " + PathOf(handle), NT_SUCCESS(status));
    return status;
}

// FileFsAttributeInformation (MS-FSCC 2.5.1): the flags, with
// FILE_SUPPORTS_POSIX_UNLINK_RENAME (0x400) where the volume has the POSIX delete.
NTSTATUS NTAPI RecordedNtQueryVolumeInformationFile(HANDLE handle, PIO_STATUS_BLOCK io, PVOID buffer, ULONG length,
                                                    FS_INFORMATION_CLASS informationClass)
{
    SimulatedFileSystem& fs = Simulation();
    if (!Simulates(handle))
        return NtQueryVolumeInformationFile(handle, io, buffer, length, informationClass);
    if (!StartSimulatedCall(L"query", handle))
        return STATUS_ACCESS_DENIED;
    if (informationClass != FileFsAttributeInformation || length < sizeof(FILE_FS_ATTRIBUTE_INFORMATION))
        return STATUS_INVALID_INFO_CLASS;
    if (fs.volumeStatus != 0)
        return fs.volumeStatus;
    bool posix = fs.volumeSaysPosix < 0 ? fs.hasPosixDelete : fs.volumeSaysPosix != 0;
    FILE_FS_ATTRIBUTE_INFORMATION* volume = static_cast<FILE_FS_ATTRIBUTE_INFORMATION*>(buffer);
    volume->FileSystemAttributes = FILE_CASE_PRESERVED_NAMES | FILE_UNICODE_ON_DISK | (posix ? 0x400 : 0);
    volume->MaximumComponentNameLength = 255;
    volume->FileSystemNameLength = 0;
    return 0;
}

NTSTATUS NTAPI RecordedNtClose(HANDLE handle)
{
    // Whether the erase finds the handle tells whether the walk opened it; a handle supplied by
    // the test does not bring the count below its start.
    if (WalkHandles().erase(handle) > 0)
        --OpenHandles();
    if (Simulates(handle))
        return SimulatedClose(handle);
    Record(L"close " + PathOf(handle), true);
    // Forgotten before the real close, because the system may give the same number to the next
    // handle, but after the record has used the path.
    HandlePaths().erase(handle);
    return NtClose(handle);
}

// NtQueryObject(ObjectNameInformation): a UNICODE_STRING and the name after
// it; STATUS_BUFFER_OVERFLOW with the length needed when the name does not fit.
// The simulation names objects in the "\\?\S:\..." form its final paths
// have, where Windows gives "\Device\...", Wine "\??\S:\..." (the walk
// only compares names of one source with each other).
NTSTATUS NTAPI RecordedNtQueryObject(HANDLE handle, OBJECT_INFORMATION_CLASS informationClass, PVOID buffer,
                                     ULONG length, PULONG returned)
{
    if (!Simulates(handle))
        return NtQueryObject(handle, informationClass, buffer, length, returned);
    SimulatedHandle* object = FindSimulated(handle);
    if (object == NULL)
        return STATUS_INVALID_HANDLE;
    if (informationClass != ObjectNameInformation)
        return STATUS_INVALID_INFO_CLASS;
    std::wstring final = FinalPathOf(*object);
    ULONG needed = static_cast<ULONG>(sizeof(UNICODE_STRING) + (final.size() + 1) * sizeof(WCHAR));
    if (returned != NULL)
        *returned = needed;
    if (length < needed)  // STATUS_INFO_LENGTH_MISMATCH where not even the counted string fits
        return length < sizeof(UNICODE_STRING) ? STATUS_INFO_LENGTH_MISMATCH : STATUS_BUFFER_OVERFLOW;
    UNICODE_STRING* name = static_cast<UNICODE_STRING*>(buffer);
    name->Buffer = reinterpret_cast<PWSTR>(name + 1);
    name->Length = static_cast<USHORT>(final.size() * sizeof(WCHAR));
    name->MaximumLength = static_cast<USHORT>(name->Length + sizeof(WCHAR));
    std::copy(final.begin(), final.end(), name->Buffer);
    name->Buffer[final.size()] = 0;
    return 0;
}

DWORD WINAPI RecordedGetFinalPathNameByHandleW(HANDLE handle, LPWSTR path, DWORD capacity, DWORD flags)
{
    std::wstring final;
    if (!Simulates(handle)) {
        if (!SharedFinalPath(handle, flags, &final))
            return GetFinalPathNameByHandleW(handle, path, capacity, flags);
    } else {
        SimulatedHandle* object = FindSimulated(handle);
        if (object == NULL)
            return 0;
        final = FinalPathOf(*object);
        if (!SimulatedVolumeForm(flags, &final)) {
            SetLastError(ERROR_PATH_NOT_FOUND);
            return 0;
        }
    }
    if (final.size() >= capacity)
        return static_cast<DWORD>(final.size() + 1);
    std::copy(final.begin(), final.end(), path);
    path[final.size()] = 0;
    return static_cast<DWORD>(final.size());
}

std::map<std::wstring, int>& OpensByPath()
{
    static std::map<std::wstring, int> opens;
    return opens;
}

HANDLE WINAPI RecordedCreateFileW(LPCWSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                                  DWORD disposition, DWORD flags, HANDLE templateFile)
{
    if (path != NULL)
        ++OpensByPath()[path];
    std::wstring rest;
    ScriptedDrive* drive = path ? ScriptedDriveOf(path, &rest) : NULL;
    DWORD error;
    NTSTATUS failure;
    if (drive != NULL) {
        ++drive->createFileOpens[path];
        if (ScriptedFailure(*drive, rest, &error, &failure)) {
            Record(L"open " + std::wstring(path), false);
            SetLastError(error);
            return INVALID_HANDLE_VALUE;
        }
    }
    size_t node = path ? MountedNode(path, !(flags & FILE_FLAG_OPEN_REPARSE_POINT)) : kOutsideTheTree;
    if (node != kOutsideTheTree)
        return OpenMounted(node, access, path);
    // A path on the shared drive's share opens on that drive, as a share of a
    // local volume opens the same objects on Windows.
    std::wstring onDrive = path ? path : L"";
    const SharedDrive& shared = DriveSharedAs();
    std::wstring onShare = L"\\\\?\\UNC\\" + shared.share + L"\\";
    if (!shared.drive.empty() && _wcsnicmp(onDrive.c_str(), onShare.c_str(), onShare.size()) == 0)
        onDrive = L"\\\\?\\" + shared.drive + onDrive.substr(onShare.size() - 1);
    HANDLE handle =
        CreateFileW(path ? onDrive.c_str() : NULL, access, share, security, disposition, flags, templateFile);
    // Known by the path it was opened with, as a shared drive needs; not recorded.
    if (handle != INVALID_HANDLE_VALUE && path != NULL)
        HandlePaths()[handle] = onDrive;
    return handle;
}

BOOL WINAPI RecordedCloseHandle(HANDLE handle)
{
    if (WalkHandles().erase(handle) > 0)
        --OpenHandles();
    // Asks for the handle itself rather than through Simulates, so a real handle is really closed
    // even while the simulation stands in for the whole file system. Unlike RecordedNtClose, the
    // real close is not recorded.
    if (Simulation().on && FindSimulated(handle) != NULL)
        return NT_SUCCESS(SimulatedClose(handle));
    HandlePaths().erase(handle);
    return CloseHandle(handle);
}

// GetFileInformationByHandle: the volume's serial (the one FileIdInformation
// gives) and the 64-bit file index, the node's id (Microsoft:
// BY_HANDLE_FILE_INFORMATION; MS-FSCC 2.4.22 for the index).
BOOL WINAPI RecordedGetFileInformationByHandle(HANDLE handle, LPBY_HANDLE_FILE_INFORMATION information)
{
    if (!Simulates(handle))
        return GetFileInformationByHandle(handle, information);
    SimulatedHandle* object = FindSimulated(handle);
    if (object == NULL || !StartSimulatedCall(L"query", handle)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    const SimulatedNode& node = Simulation().nodes[object->node];
    ZeroMemory(information, sizeof *information);
    information->dwFileAttributes = AttributesOf(node);
    information->dwVolumeSerialNumber = 0x5157;
    information->nFileIndexHigh = static_cast<DWORD>(node.id >> 32);
    information->nFileIndexLow = static_cast<DWORD>(node.id);
    information->nNumberOfLinks = 1;
    return TRUE;
}
