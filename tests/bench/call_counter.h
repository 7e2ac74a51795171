// Forced into tree_count's build of the walk and the tree methods: every file
// call they make goes through a counting wrapper first, which tells the
// object it acts on (a file or a folder) and the kind of call. Unlike a time,
// a count does not move with the machine's load. The loader's calls with
// which a walk asks once whether it runs under Wine count as other calls on
// folders, beside the volume's query: what a walk pays once, its root pays.
// A call that the walk comes to make and that is not here needs a line here
// and a wrapper in call_counter.cpp.
#pragma once

#include <windows.h>
#include <winternl.h>

extern "C" {
NTSTATUS NTAPI CountedNtCreateFile(PHANDLE handle, ACCESS_MASK access, POBJECT_ATTRIBUTES attributes,
                                   PIO_STATUS_BLOCK io, PLARGE_INTEGER allocation, ULONG fileAttributes, ULONG share,
                                   ULONG disposition, ULONG options, PVOID ea, ULONG eaLength);
NTSTATUS NTAPI CountedNtOpenFile(PHANDLE handle, ACCESS_MASK access, POBJECT_ATTRIBUTES attributes, PIO_STATUS_BLOCK io,
                                 ULONG share, ULONG options);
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
NTSTATUS NTAPI CountedNtQueryObject(HANDLE handle, OBJECT_INFORMATION_CLASS informationClass, PVOID buffer,
                                    ULONG length, PULONG returned);
HMODULE WINAPI CountedGetModuleHandleW(LPCWSTR name);
FARPROC WINAPI CountedGetProcAddress(HMODULE module, LPCSTR name);
}

#define NtCreateFile CountedNtCreateFile
#define NtOpenFile CountedNtOpenFile
#define NtQueryDirectoryFile CountedNtQueryDirectoryFile
#define NtQueryInformationFile CountedNtQueryInformationFile
#define NtQueryVolumeInformationFile CountedNtQueryVolumeInformationFile
#define NtSetInformationFile CountedNtSetInformationFile
#define NtClose CountedNtClose
#define GetFinalPathNameByHandleW CountedGetFinalPathNameByHandleW
#define NtQueryObject CountedNtQueryObject
#define GetModuleHandleW CountedGetModuleHandleW
#define GetProcAddress CountedGetProcAddress
