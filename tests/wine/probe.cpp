// The command the starter starts in its tests: records what it was given and,
// when asked, stays until the test releases it.
//   QUORVANE_PROBE_RECORD  where the record goes
//   QUORVANE_PROBE_HOLD    name of an event to wait for before ending
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "probe_record.h"

static std::string Variable(const char* name, bool* isSet)
{
    char value[32768];
    SetLastError(0);
    DWORD length = GetEnvironmentVariableA(name, value, sizeof value);
    *isSet = length > 0 || GetLastError() != ERROR_ENVVAR_NOT_FOUND;
    return std::string(value, length < sizeof value ? length : 0);
}

// Read from the block itself: Wine's GetEnvironmentVariableA counts UTF-16
// units, not bytes, and cuts double-byte values short.
static int FindClasspath(std::string* value)
{
    int count = 0;
    char* strings = GetEnvironmentStringsA();
    for (const char* entry = strings; *entry != '\0'; entry += std::strlen(entry) + 1) {
        if (IsClasspathEntry(entry) && count++ == 0)
            *value = entry + 10;
    }
    FreeEnvironmentStringsA(strings);
    return count;
}

int main()
{
    bool isSet;
    std::string recordPath = Variable("QUORVANE_PROBE_RECORD", &isSet);
    if (!isSet)
        return 2;

    ProbeRecord record;
    record.commandLine = GetCommandLineA();
    record.classpathEntries = FindClasspath(&record.classpath);
    record.classpathSet = record.classpathEntries > 0;
    char folder[MAX_PATH] = {};
    GetCurrentDirectoryA(sizeof folder, folder);
    record.currentDirectory = folder;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    GetStartupInfoA(&startup);
    record.startupFlags = startup.dwFlags;
    record.codePage = GetACP();
    record.processId = GetCurrentProcessId();

    // Written whole, then renamed, so a reader never sees half a record.
    std::string text = FormatProbeRecord(record);
    std::string partial = recordPath + ".partial";
    HANDLE file = CreateFileA(partial.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    DWORD written;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, NULL);
    CloseHandle(file);
    MoveFileExA(partial.c_str(), recordPath.c_str(), MOVEFILE_REPLACE_EXISTING);

    std::string holdName = Variable("QUORVANE_PROBE_HOLD", &isSet);
    if (isSet) {
        HANDLE hold = OpenEventA(SYNCHRONIZE, FALSE, holdName.c_str());
        if (hold != NULL) {
            WaitForSingleObject(hold, 60000);
            CloseHandle(hold);
        }
    }
    return 0;
}
