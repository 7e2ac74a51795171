// What the probe saw, as it writes it and the tests read it back: one field
// per NUL-terminated string, so any byte but NUL survives.
#pragma once

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

// An environment entry named classpath in any spelling. Entries such as
// "=C:=C:\" start with "=", so the name's "=" is looked for after the first byte.
inline bool IsClasspathEntry(const char* entry)
{
    const char* equals = std::strchr(entry + 1, '=');
    return equals != NULL && equals - entry == 9 && _strnicmp(entry, "classpath", 9) == 0;
}

struct ProbeRecord {
    std::string commandLine;
    bool classpathSet = false;
    std::string classpath;
    int classpathEntries = 0;
    std::string currentDirectory;
    DWORD startupFlags = 0;
    UINT codePage = 0;
    DWORD processId = 0;
};

inline std::string FormatProbeRecord(const ProbeRecord& r)
{
    std::string text;
    for (const std::string& field :
         {r.commandLine, std::string(r.classpathSet ? "1" : "0"), r.classpath, std::to_string(r.classpathEntries),
          r.currentDirectory, std::to_string(r.startupFlags), std::to_string(r.codePage),
          std::to_string(r.processId)})
        text.append(field).push_back('\0');
    return text;
}

inline bool ParseProbeRecord(const std::string& text, ProbeRecord* r)
{
    std::vector<std::string> fields;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\0', start);
        if (end == std::string::npos)
            return false;
        fields.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    if (fields.size() != 8)
        return false;
    r->commandLine = fields[0];
    r->classpathSet = fields[1] == "1";
    r->classpath = fields[2];
    r->classpathEntries = std::stoi(fields[3]);
    r->currentDirectory = fields[4];
    r->startupFlags = static_cast<DWORD>(std::stoul(fields[5]));
    r->codePage = static_cast<UINT>(std::stoul(fields[6]));
    r->processId = static_cast<DWORD>(std::stoul(fields[7]));
    return true;
}
