// The command the starter starts in its tests: records what it was given and,
// when asked, stays until the test releases it. Reads everything with the
// wide functions, so that what it records is what it received.
//   QUORVANE_PROBE_RECORD  where the record goes (and <record>.starts)
//   QUORVANE_PROBE_HOLD    name of an event to wait for before ending
//   QUORVANE_PROBE_HANDLE  a handle value, in decimal, of an event that the
//                          test made inheritable: set it if it is usable here
#include <windows.h>
#include <winternl.h>

#include <cwchar>
#include <string>

#include "probe_record.h"

static std::wstring Variable(const wchar_t* name, bool* isSet)
{
    static wchar_t value[32768];
    SetLastError(0);
    DWORD length = GetEnvironmentVariableW(name, value, 32768);
    *isSet = length > 0 || GetLastError() != ERROR_ENVVAR_NOT_FOUND;
    return std::wstring(value, length < 32768 ? length : 0);
}

// From the block itself, which also counts entries in every spelling.
static int FindClasspath(std::wstring* value)
{
    int count = 0;
    wchar_t* strings = GetEnvironmentStringsW();
    for (const wchar_t* entry = strings; *entry != 0; entry += wcslen(entry) + 1) {
        if (IsClasspathEntry(entry) && count++ == 0)
            *value = entry + 10;
    }
    FreeEnvironmentStringsW(strings);
    return count;
}

// One line a start, appended: a start that writes no record still shows.
static void MarkStart(const std::wstring& recordPath)
{
    HANDLE file = CreateFileW(ProbeStartsPath(recordPath).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              NULL, OPEN_ALWAYS, 0, NULL);
    std::string line = std::to_string(GetCurrentProcessId()) + "\n";
    DWORD written;
    WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, NULL);
    CloseHandle(file);
}

// An inherited handle keeps its value in the child: setting the event shows
// that the test's own event reached this process.
static int UsableHandle(const std::wstring& value)
{
    HANDLE handle = reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(wcstoul(value.c_str(), NULL, 10)));
    return SetEvent(handle) ? 1 : 0;
}

// The process parameters as the start wrote them: after four ULONGs come the
// console handle and the console flags (winternl.h calls them Reserved2[0..1]).
static void HandedOverConsole(ProbeRecord* record)
{
    const RTL_USER_PROCESS_PARAMETERS* parameters = NtCurrentTeb()->ProcessEnvironmentBlock->ProcessParameters;
    record->consoleHandle = reinterpret_cast<ULONG_PTR>(parameters->Reserved2[0]);
    record->consoleFlags = reinterpret_cast<ULONG_PTR>(parameters->Reserved2[1]);
}

int main()
{
    bool isSet;
    std::wstring recordPath = Variable(L"QUORVANE_PROBE_RECORD", &isSet);
    if (!isSet)
        return 2;
    MarkStart(recordPath);

    ProbeRecord record;
    record.commandLine = GetCommandLineW();
    record.classpathEntries = FindClasspath(&record.classpath);
    record.classpathSet = record.classpathEntries > 0;
    wchar_t folder[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, folder);
    record.currentDirectory = folder;
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    GetStartupInfoW(&startup);
    record.startupFlags = startup.dwFlags;
    record.codePage = GetACP();
    record.processId = GetCurrentProcessId();
    std::wstring handleValue = Variable(L"QUORVANE_PROBE_HANDLE", &isSet);
    if (isSet)
        record.handleUsable = UsableHandle(handleValue);
    HandedOverConsole(&record);
    DWORD consoleProcesses[16];
    record.consoleProcesses = GetConsoleProcessList(consoleProcesses, 16);
    record.consoleWindow = GetConsoleWindow() != NULL;
    DWORD mode;
    record.outputIsConsole = GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != FALSE;

    // Written whole, then renamed, so a reader never sees half a record.
    std::string bytes = FormatProbeRecord(record);
    std::wstring partial = recordPath + L".partial";
    HANDLE file = CreateFileW(partial.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    DWORD written;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, NULL);
    CloseHandle(file);
    MoveFileExW(partial.c_str(), recordPath.c_str(), MOVEFILE_REPLACE_EXISTING);

    std::wstring holdName = Variable(L"QUORVANE_PROBE_HOLD", &isSet);
    if (isSet) {
        HANDLE hold = OpenEventW(SYNCHRONIZE, FALSE, holdName.c_str());
        if (hold != NULL) {
            WaitForSingleObject(hold, 60000);
            CloseHandle(hold);
        }
    }
    return 0;
}
