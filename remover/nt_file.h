// The system's file calls, status values and information classes, as ntdll
// has them: the one place the remover and its test recorder take them from.
// The status values come from <ntstatus.h>, which winnt.h would otherwise
// half define. MinGW's <winternl.h> names the information classes up to
// FileIdBothDirectoryInformation; the later ones are in <ddk/wdm.h>, whose
// FILE_INFORMATION_CLASS clashes with it, so those few are declared here,
// with the POSIX delete the user-mode headers leave out.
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

// Windows 8 and Windows Server 2012 and later: the 128-bit file ids.
const FILE_INFORMATION_CLASS kFileIdInformation = static_cast<FILE_INFORMATION_CLASS>(59);
const FILE_INFORMATION_CLASS kFileIdExtdDirectoryInformation = static_cast<FILE_INFORMATION_CLASS>(60);

// Windows 10 1709 and later; older systems and Wine answer that they lack it.
const FILE_INFORMATION_CLASS kFileDispositionInformationEx = static_cast<FILE_INFORMATION_CLASS>(64);
const ULONG kDispositionDelete = 0x1;
const ULONG kDispositionPosixSemantics = 0x2;

struct FileDispositionEx {
    ULONG flags;
};

// A volume that says it has the POSIX delete (FileFsAttributeInformation).
const ULONG kSupportsPosixUnlinkRename = 0x400;
