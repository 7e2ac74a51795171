// What the probe saw, as it writes it and the tests read it back: UTF-16
// fields, each ended by a zero unit, so that any unit but zero survives.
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
};

inline std::string FormatProbeRecord(const ProbeRecord& r)
{
    std::wstring text;
    for (const std::wstring& field :
         {r.commandLine, std::wstring(r.classpathSet ? L"1" : L"0"), r.classpath, std::to_wstring(r.classpathEntries),
          r.currentDirectory, std::to_wstring(r.startupFlags), std::to_wstring(r.codePage),
          std::to_wstring(r.processId)})
        text.append(field).push_back(0);
    return std::string(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
}

inline bool ParseProbeRecord(const std::string& bytes, ProbeRecord* r)
{
    if (bytes.size() % sizeof(wchar_t) != 0)
        return false;
    std::wstring text(bytes.size() / sizeof(wchar_t), 0);
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<wchar_t>(static_cast<unsigned char>(bytes[2 * i]) | (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    std::vector<std::wstring> fields;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find(L'\0', start);
        if (end == std::wstring::npos)
            return false;
        fields.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    if (fields.size() != 8)
        return false;
    r->commandLine = fields[0];
    r->classpathSet = fields[1] == L"1";
    r->classpath = fields[2];
    r->classpathEntries = std::stoi(fields[3]);
    r->currentDirectory = fields[4];
    r->startupFlags = static_cast<DWORD>(std::stoul(fields[5]));
    r->codePage = static_cast<UINT>(std::stoul(fields[6]));
    r->processId = static_cast<DWORD>(std::stoul(fields[7]));
    return true;
}
