// The real calls behind the recording wrappers; built without the forced
// header, so the names here are the system's own.
#include <windows.h>

#include <string>
#include <vector>

std::vector<std::string>& RecordedCalls()
{
    static std::vector<std::string> calls;
    return calls;
}

int& OpenListings()
{
    static int open = 0;
    return open;
}

static void Record(const std::string& call, bool ok)
{
    RecordedCalls().push_back(ok ? call : call + " failed");
}

HANDLE WINAPI RecordedFindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA entry)
{
    HANDLE search = FindFirstFileA(pattern, entry);
    Record(std::string("list ") + pattern, search != INVALID_HANDLE_VALUE);
    if (search != INVALID_HANDLE_VALUE)
        ++OpenListings();
    return search;
}

BOOL WINAPI RecordedFindNextFileA(HANDLE search, LPWIN32_FIND_DATAA entry)
{
    return FindNextFileA(search, entry);
}

BOOL WINAPI RecordedFindClose(HANDLE search)
{
    BOOL ok = FindClose(search);
    Record("close", ok != FALSE);
    --OpenListings();
    return ok;
}

BOOL WINAPI RecordedDeleteFileA(LPCSTR path)
{
    BOOL ok = DeleteFileA(path);
    Record(std::string("delete ") + path, ok != FALSE);
    return ok;
}

BOOL WINAPI RecordedRemoveDirectoryA(LPCSTR path)
{
    BOOL ok = RemoveDirectoryA(path);
    Record(std::string("remove ") + path, ok != FALSE);
    return ok;
}
