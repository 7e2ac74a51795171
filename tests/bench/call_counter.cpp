// The counting wrappers; built without the forced header, so the names here
// are the system's own.
#include <windows.h>
#include <winternl.h>

#include <map>

#include "call_counter_state.h"

// Has to stand before call_counter.h: after it, the macro would turn this into a declaration of
// the counting wrapper. The #undef lines that follow the header let the wrappers below reach the
// system's functions instead of calling themselves.
extern "C" NTSTATUS NTAPI NtQueryDirectoryFile(HANDLE, HANDLE, PVOID, PVOID, PIO_STATUS_BLOCK, PVOID, ULONG,
                                               FILE_INFORMATION_CLASS, BOOLEAN, PUNICODE_STRING, BOOLEAN);
#include "call_counter.h"
#undef NtCreateFile
#undef NtOpenFile
#undef NtQueryDirectoryFile
#undef NtQueryInformationFile
#undef NtQueryVolumeInformationFile
#undef NtSetInformationFile
#undef NtClose
#undef GetFinalPathNameByHandleW
#undef NtQueryObject
#undef GetModuleHandleW
#undef GetProcAddress

namespace {

// Made from its number, so that the build does not depend on the header's enum having a name for
// it.
const FILE_INFORMATION_CLASS kFileDispositionInformationEx = static_cast<FILE_INFORMATION_CLASS>(64);

// Laid out as the system fills it for FileAttributeTagInformation. Only the attributes are read,
// but the query needs room for both fields.
struct AttributeTag {
    ULONG attributes;
    ULONG reparseTag;
};

// What each handle opened through the wrappers is: a folder or not, as the
// object itself says (asked here, uncounted).
std::map<HANDLE, bool>& Folders()
{
    // Holds an entry from a successful open until CountedNtClose takes it out, since the system
    // may give the same handle value to another object later.
    static std::map<HANDLE, bool> folders;
    return folders;
}

void Count(HANDLE handle, CountedCall call)
{
    auto known = Folders().find(handle);
    // A handle the wrappers did not open is taken for a folder: only a tree's root can be one.
    bool folder = known == Folders().end() || known->second;
    ++CallCounts()[folder ? kOnFolders : kOnFiles][call];
}

// Called with the result of an open already made, and hands that status back unchanged. A failed
// open is counted too; with no object to ask, and no handle to read, it goes by whether the caller
// asked for a folder. The same guess stands when the attribute query fails.
NTSTATUS CountOpen(NTSTATUS status, PHANDLE handle, ULONG options)
{
    bool folder = (options & FILE_DIRECTORY_FILE) != 0;
    if (NT_SUCCESS(status)) {
        IO_STATUS_BLOCK io;
        AttributeTag tag;
        if (NT_SUCCESS(NtQueryInformationFile(*handle, &io, &tag, sizeof tag, FileAttributeTagInformation)))
            folder = (tag.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        // Assigned rather than inserted, so an entry left over from an earlier use of the same
        // handle value is replaced.
        Folders()[*handle] = folder;
    }
    CountedObject object = folder ? kOnFolders : kOnFiles;
    ++CallCounts()[object][kOpens];
    // Such an open is counted twice, under opens and here, so the sum over the kinds can be higher
    // than the number of calls.
    if (options & FILE_DELETE_ON_CLOSE)
        ++CallCounts()[object][kDeleteOnCloseOpens];
    return status;
}

}  // namespace

// Returns the table itself by reference, so the wrappers add to it and a reader sees the same
// numbers. Being static, it starts at zero.
size_t (&CallCounts())[kObjectKinds][kCallKinds]
{
    static size_t counts[kObjectKinds][kCallKinds];
    return counts;
}

const char* CallKindName(int kind)
{
    static const char* const names[kCallKinds] = {"opens",        "delete-on-close", "queries", "listings",
                                                  "dispositions", "closes",          "other"};
    return names[kind];
}

extern "C" {

NTSTATUS NTAPI CountedNtCreateFile(PHANDLE handle, ACCESS_MASK access, POBJECT_ATTRIBUTES attributes,
                                   PIO_STATUS_BLOCK io, PLARGE_INTEGER allocation, ULONG fileAttributes, ULONG share,
                                   ULONG disposition, ULONG options, PVOID ea, ULONG eaLength)
{
    // The open runs while the arguments are evaluated. The handle goes along as a pointer and is
    // read only inside CountOpen, when the open has filled it.
    return CountOpen(NtCreateFile(handle, access, attributes, io, allocation, fileAttributes, share, disposition,
                                  options, ea, eaLength),
                     handle, options);
}

NTSTATUS NTAPI CountedNtOpenFile(PHANDLE handle, ACCESS_MASK access, POBJECT_ATTRIBUTES attributes, PIO_STATUS_BLOCK io,
                                 ULONG share, ULONG options)
{
    return CountOpen(NtOpenFile(handle, access, attributes, io, share, options), handle, options);
}

NTSTATUS NTAPI CountedNtQueryDirectoryFile(HANDLE folder, HANDLE event, PVOID apc, PVOID apcContext,
                                           PIO_STATUS_BLOCK io, PVOID buffer, ULONG length,
                                           FILE_INFORMATION_CLASS informationClass, BOOLEAN singleEntry,
                                           PUNICODE_STRING fileName, BOOLEAN restart)
{
    // Counted whatever the answer, so the last call, which only reports that no entries are left,
    // adds one as well.
    Count(folder, kListings);
    return NtQueryDirectoryFile(folder, event, apc, apcContext, io, buffer, length, informationClass, singleEntry,
                                fileName, restart);
}

NTSTATUS NTAPI CountedNtQueryInformationFile(HANDLE handle, PIO_STATUS_BLOCK io, PVOID buffer, ULONG length,
                                             FILE_INFORMATION_CLASS informationClass)
{
    Count(handle, kQueries);
    return NtQueryInformationFile(handle, io, buffer, length, informationClass);
}

NTSTATUS NTAPI CountedNtQueryVolumeInformationFile(HANDLE handle, PIO_STATUS_BLOCK io, PVOID buffer, ULONG length,
                                                   FS_INFORMATION_CLASS informationClass)
{
    Count(handle, kQueries);
    return NtQueryVolumeInformationFile(handle, io, buffer, length, informationClass);
}

NTSTATUS NTAPI CountedNtSetInformationFile(HANDLE handle, PIO_STATUS_BLOCK io, PVOID buffer, ULONG length,
                                           FILE_INFORMATION_CLASS informationClass)
{
    bool disposition =
        informationClass == FileDispositionInformation || informationClass == kFileDispositionInformationEx;
    Count(handle, disposition ? kDispositions : kOtherCalls);
    return NtSetInformationFile(handle, io, buffer, length, informationClass);
}

NTSTATUS NTAPI CountedNtClose(HANDLE handle)
{
    // The order matters: counted after the erase, a file's close would no longer be known and
    // would land on the folders. The entry goes before the close, while the handle value still
    // belongs to this object.
    Count(handle, kCloses);
    Folders().erase(handle);
    return NtClose(handle);
}

DWORD WINAPI CountedGetFinalPathNameByHandleW(HANDLE handle, LPWSTR path, DWORD capacity, DWORD flags)
{
    Count(handle, kQueries);
    return GetFinalPathNameByHandleW(handle, path, capacity, flags);
}

// A handle's name: where the walk reads a folder's final path, and the
// name check reads a file's.
NTSTATUS NTAPI CountedNtQueryObject(HANDLE handle, OBJECT_INFORMATION_CLASS informationClass, PVOID buffer,
                                    ULONG length, PULONG returned)
{
    Count(handle, kQueries);
    return NtQueryObject(handle, informationClass, buffer, length, returned);
}

// The loader, asked once a walk whether ntdll is Wine's: a call of the walk
// on no file, counted on the root as the volume's query is.
HMODULE WINAPI CountedGetModuleHandleW(LPCWSTR name)
{
    // There is no handle to look up here, so the table is raised directly instead of through
    // Count.
    ++CallCounts()[kOnFolders][kOtherCalls];
    return GetModuleHandleW(name);
}

FARPROC WINAPI CountedGetProcAddress(HMODULE module, LPCSTR name)
{
    ++CallCounts()[kOnFolders][kOtherCalls];
    return GetProcAddress(module, name);
}
}
