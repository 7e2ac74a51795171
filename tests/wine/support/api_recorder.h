// Forced into the tree walk's build for the in-process tests: its file calls
// go through recording wrappers, so the tests see every call and the path it
// acted on. The wrappers can also stand in for a simulated file system.
#pragma once

#include "api_recorder_state.h"

#define NtCreateFile RecordedNtCreateFile
#define NtQueryDirectoryFile RecordedNtQueryDirectoryFile
#define NtQueryInformationFile RecordedNtQueryInformationFile
#define NtSetInformationFile RecordedNtSetInformationFile
#define NtQueryVolumeInformationFile RecordedNtQueryVolumeInformationFile
#define NtClose RecordedNtClose
#define NtQueryObject RecordedNtQueryObject
#define GetFinalPathNameByHandleW RecordedGetFinalPathNameByHandleW
#define CreateFileW RecordedCreateFileW
#define CloseHandle RecordedCloseHandle
#define GetFileInformationByHandle RecordedGetFileInformationByHandle
#define GetDriveTypeW RecordedGetDriveTypeW
