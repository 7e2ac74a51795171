// What the probe saw, as it writes it and the tests read it back: UTF-16
// fields, each ended by a zero unit, so that any unit but zero survives.
// Besides the record, every start of the probe adds one line to the file
// <record>.starts before anything else, so that only a start can leave it.
#pragma once

#include <windows.h>

#include <cwchar>
#include <string>
#include <vector>

// An environment entry named classpath in any spelling. Entries such as
// "=C:=C:\" start with "=", so the name's "=" is looked for after the first unit.
inline bool IsClasspathEntry(const wchar_t* entry)
{
    const wchar_t* equals = wcschr(entry + 1, L'=');
    return equals != NULL && equals - entry == 9 && _wcsnicmp(entry, L"classpath", 9) == 0;
}

struct ProbeRecord {
    std::wstring commandLine;
    bool classpathSet = false;
    std::wstring classpath;
    int classpathEntries = 0;
    std::wstring currentDirectory;
    DWORD startupFlags = 0;
    UINT codePage = 0;
    DWORD processId = 0;
    // The handle value named by QUORVANE_PROBE_HANDLE: -1 none was named,
    // 1 it is an event this process can set, 0 it is not.
    int handleUsable = -1;
    // The console: how many processes share it (0: none), whether it has a
    // window, whether the standard output is that console.
    DWORD consoleProcesses = 0;
    bool consoleWindow = false;
    bool outputIsConsole = false;
    // The console as the start handed it over, before the process set up its
    // own: the process parameters' console handle (0: none) and flags.
    ULONG_PTR consoleHandle = 0;
    ULONG_PTR consoleFlags = 0;
};

inline std::wstring ProbeStartsPath(const std::wstring& recordPath)
{
    return recordPath + L".starts";
}

inline std::string FormatProbeRecord(const ProbeRecord& r)
{
    std::wstring text;
    for (const std::wstring& field :
         {r.commandLine, std::wstring(r.classpathSet ? L"1" : L"0"), r.classpath, std::to_wstring(r.classpathEntries),
          r.currentDirectory, std::to_wstring(r.startupFlags), std::to_wstring(r.codePage),
          std::to_wstring(r.processId), std::to_wstring(r.handleUsable), std::to_wstring(r.consoleProcesses),
          std::wstring(r.consoleWindow ? L"1" : L"0"), std::wstring(r.outputIsConsole ? L"1" : L"0"),
          std::to_wstring(r.consoleHandle), std::to_wstring(r.consoleFlags)})
        text.append(field).push_back(0);
    return std::string(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
}

inline bool ParseProbeRecord(const std::string& bytes, ProbeRecord* r)
{
    if (bytes.size() % sizeof(wchar_t) != 0)
        return false;
    std::wstring text(bytes.size() / sizeof(wchar_t), 0);
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<wchar_t>(static_cast<unsigned char>(bytes[2 * i])
                                       | (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    std::vector<std::wstring> fields;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find(L'\0', start);
        if (end == std::wstring::npos)
            return false;
        fields.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    if (fields.size() != 14)
        return false;
    r->commandLine = fields[0];
    r->classpathSet = fields[1] == L"1";
    r->classpath = fields[2];
    r->classpathEntries = std::stoi(fields[3]);
    r->currentDirectory = fields[4];
    r->startupFlags = static_cast<DWORD>(std::stoul(fields[5]));
    r->codePage = static_cast<UINT>(std::stoul(fields[6]));
    r->processId = static_cast<DWORD>(std::stoul(fields[7]));
    r->handleUsable = std::stoi(fields[8]);
    r->consoleProcesses = static_cast<DWORD>(std::stoul(fields[9]));
    r->consoleWindow = fields[10] == L"1";
    r->outputIsConsole = fields[11] == L"1";
    r->consoleHandle = static_cast<ULONG_PTR>(std::stoull(fields[12]));
    r->consoleFlags = static_cast<ULONG_PTR>(std::stoull(fields[13]));
    return true;
}
