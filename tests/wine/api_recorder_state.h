// The recording wrappers' state and declarations, for the tests and for the
// wrappers themselves.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

HANDLE WINAPI RecordedFindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW entry);
BOOL WINAPI RecordedFindNextFileW(HANDLE search, LPWIN32_FIND_DATAW entry);
BOOL WINAPI RecordedFindClose(HANDLE search);
BOOL WINAPI RecordedDeleteFileW(LPCWSTR path);
BOOL WINAPI RecordedRemoveDirectoryW(LPCWSTR path);

// One line a call: "list <pattern>", "close", "delete <path>", "remove <path>",
// with " failed" after a call that failed.
std::vector<std::wstring>& RecordedCalls();
// Listings opened and not yet closed.
int& OpenListings();

// While on, no file is touched and nothing is recorded: every folder below
// root holds one subfolder "d" until levels deep, and every removal succeeds.
// With rootEntries, the root lists those instead, and every call is recorded.
struct SimulatedEntry {
    std::wstring name;
    DWORD attributes;
};
struct SimulatedChain {
    bool on = false;
    std::vector<SimulatedEntry> rootEntries;
    size_t rootLength = 0;  // the root's path, in units
    size_t levels = 0;
    size_t deepestListed = 0;
    size_t removed = 0;
    const char* stackTop = NULL;  // the walk's caller's stack
    size_t stackUsed = 0;         // the most the walk used below it, in bytes
};
SimulatedChain& Simulation();
