// The real calls behind the recording wrappers; built without the forced
// header, so the names here are the system's own.
#include <windows.h>

#include <cwchar>
#include <string>
#include <vector>

#include "api_recorder_state.h"

// The list is created on first use and handed out by reference, so the wrappers and the tests work
// on the same one. The two functions below follow the same pattern.
std::vector<std::wstring>& RecordedCalls()
{
    static std::vector<std::wstring> calls;
    return calls;
}

// Goes up with each listing that opens and down with each close, so a walk that closes all it
// opened leaves it where it was.
int& OpenListings()
{
    static int open = 0;
    return open;
}

SimulatedChain& Simulation()
{
    static SimulatedChain chain;
    return chain;
}

// A simulated chain thousands of levels deep is walked unrecorded: its calls
// would fill the memory with paths.
static bool Recording()
{
    return !Simulation().on || !Simulation().rootEntries.empty();
}

static void Record(const std::wstring& call, bool ok)
{
    if (Recording())
        RecordedCalls().push_back(ok ? call : call + L" failed");
}

// A simulated listing's handle carries its depth; its position is kept here.
static std::vector<int>& SimulatedPositions()
{
    // Indexed by depth, with one entry for each level of the current path.
    static std::vector<int> positions;
    return positions;
}

// Added to the depth to make a handle, so that depth 0 does not give a null one: depth 3 becomes
// 0x10003, and subtracting the base gives 3 again.
static const ULONG_PTR kSimulatedHandleBase = 0x10000;

static void FillSimulatedEntry(size_t depth, int position, LPWIN32_FIND_DATAW entry)
{
    ZeroMemory(entry, sizeof *entry);
    entry->dwFileAttributes = FILE_ATTRIBUTE_DIRECTORY;
    const std::vector<SimulatedEntry>& root = Simulation().rootEntries;
    // Positions 0 and 1 are "." and "..", so root entry i is listed at position i + 2.
    if (position >= 2 && depth == 0 && !root.empty()) {
        entry->dwFileAttributes = root[static_cast<size_t>(position - 2)].attributes;
        // The copy stops at MAX_PATH - 1 units, and the entry was zeroed above, so even a cut name
        // stays terminated.
        wcsncpy(entry->cFileName, root[static_cast<size_t>(position - 2)].name.c_str(), MAX_PATH - 1);
        return;
    }
    wcscpy(entry->cFileName, position == 0 ? L"." : position == 1 ? L".." : L"d");
}

static void NoteStack()
{
    char here;
    SimulatedChain& chain = Simulation();
    // The stack grows downwards, so the distance from the caller's mark to this local is what the
    // walk has in use. stackTop must be set before a simulated walk starts.
    size_t used = static_cast<size_t>(chain.stackTop - &here);
    if (used > chain.stackUsed)
        chain.stackUsed = used;
}

HANDLE WINAPI RecordedFindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW entry)
{
    SimulatedChain& chain = Simulation();
    if (chain.on) {
        NoteStack();
        // "<root>\d\d...\d\*": two units a level, then "\*".
        size_t depth = (wcslen(pattern) - chain.rootLength - 2) / 2;
        // With the root C:\t, 4 units long, the pattern C:\t\d\d\* has 10, and (10 - 4 - 2) / 2
        // gives depth 2. This relies on one-letter folder names.
        if (depth > chain.deepestListed)
            chain.deepestListed = depth;
        std::vector<int>& positions = SimulatedPositions();
        // Drops the positions of deeper levels and keeps those above, so the walk must be done
        // with a subfolder's listings before it lists the next folder at the same or a higher
        // level.
        positions.resize(depth + 1);
        positions[depth] = 0;
        FillSimulatedEntry(depth, 0, entry);
        ++OpenListings();
        Record(std::wstring(L"list ") + pattern, true);
        return reinterpret_cast<HANDLE>(kSimulatedHandleBase + depth);
    }
    HANDLE search = FindFirstFileW(pattern, entry);
    Record(std::wstring(L"list ") + pattern, search != INVALID_HANDLE_VALUE);
    // A listing that failed to open has no handle to close and is not counted.
    if (search != INVALID_HANDLE_VALUE)
        ++OpenListings();
    return search;
}

BOOL WINAPI RecordedFindNextFileW(HANDLE search, LPWIN32_FIND_DATAW entry)
{
    SimulatedChain& chain = Simulation();
    if (chain.on) {
        size_t depth = reinterpret_cast<ULONG_PTR>(search) - kSimulatedHandleBase;
        int& position = SimulatedPositions()[depth];
        // The deepest folder holds nothing but "." and "..".
        int last = depth == 0 && !chain.rootEntries.empty() ? 1 + static_cast<int>(chain.rootEntries.size())
            : depth < chain.levels                          ? 2
                                                            : 1;
        // With 3 root entries the last position is 4. In a chain of 2 levels, depths 0 and 1 end
        // at position 2, the subfolder d, and depth 2 ends at 1. The position is a reference, so
        // the step below is kept for the next call.
        if (position >= last)
            return FALSE;
        FillSimulatedEntry(depth, ++position, entry);
        return TRUE;
    }
    // Steps through a listing are not recorded in either mode.
    return FindNextFileW(search, entry);
}

BOOL WINAPI RecordedFindClose(HANDLE search)
{
    --OpenListings();
    // While simulating, the short circuit keeps the made-up handle away from the real FindClose.
    BOOL ok = Simulation().on || FindClose(search);
    Record(L"close", ok != FALSE);
    return ok;
}

BOOL WINAPI RecordedDeleteFileW(LPCWSTR path)
{
    // The real delete is reached only when the simulation is off; a simulated one reports success.
    BOOL ok = Simulation().on || DeleteFileW(path);
    Record(std::wstring(L"delete ") + path, ok != FALSE);
    return ok;
}

// A simulated removal always succeeds, and is counted.
BOOL WINAPI RecordedRemoveDirectoryW(LPCWSTR path)
{
    if (Simulation().on)
        ++Simulation().removed;
    BOOL ok = Simulation().on || RemoveDirectoryW(path);
    Record(std::wstring(L"remove ") + path, ok != FALSE);
    return ok;
}
