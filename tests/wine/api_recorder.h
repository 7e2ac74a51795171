// Forced into the tree walk's build for the in-process tests: its file calls
// go through recording wrappers, so the tests see every call and its path.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

HANDLE WINAPI RecordedFindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA entry);
BOOL WINAPI RecordedFindNextFileA(HANDLE search, LPWIN32_FIND_DATAA entry);
BOOL WINAPI RecordedFindClose(HANDLE search);
BOOL WINAPI RecordedDeleteFileA(LPCSTR path);
BOOL WINAPI RecordedRemoveDirectoryA(LPCSTR path);

#define FindFirstFileA RecordedFindFirstFileA
#define FindNextFileA RecordedFindNextFileA
#define FindClose RecordedFindClose
#define DeleteFileA RecordedDeleteFileA
#define RemoveDirectoryA RecordedRemoveDirectoryA

// One line a call: "list <pattern>", "close", "delete <path>", "remove <path>",
// with " failed" after a call that failed.
std::vector<std::string>& RecordedCalls();
// Listings opened and not yet closed.
int& OpenListings();
