// What a packager does with the shipped entry file, done the way the README
// says: the folder put in, the file kept as UTF-16LE, and `reg import FILE
// /reg:32` run by the reg.exe an administrator's console starts (the native
// one: 64-bit on a 64-bit Windows).
#pragma once

#include <windows.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"
#include "product.h"

// The folder the shipped entry file is written for.
const std::wstring kEntryFilePlaceholder = L"C:\\Program Files\\" PRODUCT_NAME;

// The entry file as it is shipped (B:\uninstall-entry.reg), decoded from
// UTF-16LE; false when it is missing or does not start with the byte-order mark.
inline bool ReadEntryFile(std::wstring* text)
{
    std::string bytes;
    return ReadTextFile(ProgramPath(L"uninstall-entry.reg"), &bytes) && DecodeUtf16Le(bytes, text);
}

// Each backslash doubled, as a .reg string holds it.
inline std::wstring RegEscaped(const std::wstring& text)
{
    std::wstring escaped;
    for (wchar_t unit : text) {
        if (unit == L'\\')
            escaped += L'\\';
        escaped += unit;
    }
    return escaped;
}

// The entry file with its folder replaced by folder; *replaced counts the places.
inline std::wstring EntryFileFor(const std::wstring& entryFile, const std::wstring& folder, int* replaced)
{
    std::wstring text = entryFile;
    const std::wstring from = RegEscaped(kEntryFilePlaceholder), to = RegEscaped(folder);
    *replaced = 0;
    for (size_t at = text.find(from); at != std::wstring::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
        ++*replaced;
    }
    return text;
}

inline bool WriteUtf16File(const std::wstring& path, const std::wstring& text)
{
    std::string bytes = "\xff\xfe";
    for (wchar_t unit : text) {
        bytes.push_back(static_cast<char>(unit & 0xff));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    WriteTextFile(path, bytes);
    std::string back;
    return ReadTextFile(path, &back) && back == bytes;
}

// reg.exe as an administrator's console starts it: from a 32-bit process on a
// 64-bit Windows the native one is reached through "sysnative".
inline std::wstring NativeRegPath()
{
    wchar_t windows[MAX_PATH];
    UINT length = GetWindowsDirectoryW(windows, MAX_PATH);
    std::wstring native = std::wstring(windows, length) + L"\\sysnative\\reg.exe";
    return GetFileAttributesW(native.c_str()) != INVALID_FILE_ATTRIBUTES ? native : SystemProgramPath(L"reg.exe");
}

// Runs a console program to its end; its exit code, or STILL_ACTIVE.
inline DWORD RunToEnd(const std::wstring& application, const std::wstring& commandLine)
{
    StartedProgram program = StartProgram(application, commandLine);
    DWORD code = program.started ? WaitForExit(program, 20000) : STILL_ACTIVE;
    CloseProgram(&program);
    return code;
}

// `reg import FILE /reg:32`, the README's way; true when reg says it succeeded.
inline bool ImportEntryFile(const std::wstring& path)
{
    return RunToEnd(NativeRegPath(), L"reg import " + path + L" /reg:32") == 0;
}
