// Forced into tree_count's build of the walk and the tree methods: every file
// call they make goes through a counting wrapper first, which tells the
// object it acts on (a file or a folder) and the kind of call. Unlike a time,
// a count does not move with the machine's load. A file call that the walk
// comes to make and that is not here needs a line here and a wrapper in
// call_counter.cpp.
#pragma once

#include <windows.h>
#include <winternl.h>

extern "C" {
NTSTATUS NTAPI CountedNtCreateFile(PHANDLE handle, ACCESS_MASK access, POBJECT_ATTRIBUTES attributes,
                                   PIO_STATUS_BLOCK io, PLARGE_INTEGER allocation, ULONG fileAttributes, ULONG share,
                                   ULONG disposition, ULONG options, PVOID ea, ULONG eaLength);
NTSTATUS NTAPI CountedNtOpenFile(PHANDLE handle, ACCESS_MASK access, POBJECT_ATTRIBUTES attributes,
                                 PIO_STATUS_BLOCK io, ULONG share, ULONG options);
NTSTATUS NTAPI CountedNtQueryDirectoryFile(HANDLE folder, HANDLE event, PVOID apc, PVOID apcContext,
                                           PIO_STATUS_BLOCK io, PVOID buffer, ULONG length,
                                           FILE_INFORMATION_CLASS informationClass, BOOLEAN singleEntry,
                                           PUNICODE_STRING fileName, BOOLEAN restart);
NTSTATUS NTAPI CountedNtQueryInformationFile(HANDLE handle, PIO_STATUS_BLOCK io, PVOID buffer, ULONG length,
                                             FILE_INFORMATION_CLASS informationClass);
NTSTATUS NTAPI CountedNtQueryVolumeInformationFile(HANDLE handle, PIO_STATUS_BLOCK io, PVOID buffer, ULONG length,
                                                   FS_INFORMATION_CLASS informationClass);
NTSTATUS NTAPI CountedNtSetInformationFile(HANDLE handle, PIO_STATUS_BLOCK io, PVOID buffer, ULONG length,
                                           FILE_INFORMATION_CLASS informationClass);
NTSTATUS NTAPI CountedNtClose(HANDLE handle);
DWORD WINAPI CountedGetFinalPathNameByHandleW(HANDLE handle, LPWSTR path, DWORD capacity, DWORD flags);
}

#define NtCreateFile CountedNtCreateFile
#define NtOpenFile CountedNtOpenFile
#define NtQueryDirectoryFile CountedNtQueryDirectoryFile
#define NtQueryInformationFile CountedNtQueryInformationFile
#define NtQueryVolumeInformationFile CountedNtQueryVolumeInformationFile
#define NtSetInformationFile CountedNtSetInformationFile
#define NtClose CountedNtClose
#define GetFinalPathNameByHandleW CountedGetFinalPathNameByHandleW
