// The system's file calls and status values, as ntdll has them. The status
// values come from <ntstatus.h>, which winnt.h would otherwise half define;
// the POSIX delete is declared here, as the system's own headers leave it out.
#pragma once

#define WIN32_NO_STATUS
#include <windows.h>
#undef WIN32_NO_STATUS
#include <ntstatus.h>
#include <winternl.h>

extern "C" NTSTATUS NTAPI NtQueryDirectoryFile(HANDLE folder, HANDLE event, PVOID apcRoutine, PVOID apcContext,
                                               PIO_STATUS_BLOCK io, PVOID buffer, ULONG length,
                                               FILE_INFORMATION_CLASS informationClass, BOOLEAN singleEntry,
                                               PUNICODE_STRING fileName, BOOLEAN restartScan);

// Windows 10 1709 and later; older systems and Wine answer that they lack it.
const FILE_INFORMATION_CLASS kFileDispositionInformationEx = static_cast<FILE_INFORMATION_CLASS>(64);
const ULONG kDispositionDelete = 0x1;
const ULONG kDispositionPosixSemantics = 0x2;

struct FileDispositionEx {
    ULONG flags;
};

// A volume that says it has the POSIX delete (FileFsAttributeInformation).
const ULONG kSupportsPosixUnlinkRename = 0x400;
