// What a packager does with the shipped entry file, done the way the README
// says: the folder put in, the file kept as UTF-16LE, and `reg import FILE
// /reg:32` run by the reg.exe an administrator's console starts (the native
// one: 64-bit on a 64-bit Windows). And a watch for any window a program or
// anything it starts shows.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "harness.h"

// The folder the shipped entry file is written for.
const std::wstring kEntryFilePlaceholder = L"C:\\Program Files\\Quorvane";

// The entry file as it is shipped (B:\uninstall-entry.reg), decoded from
// UTF-16LE; false when it is missing or does not start with the byte-order mark.
inline bool ReadEntryFile(std::wstring* text)
{
    std::string bytes;
    if (!ReadTextFile(ProgramPath(L"uninstall-entry.reg"), &bytes) || bytes.size() < 2 || bytes.size() % 2 != 0
        || bytes.compare(0, 2, "\xff\xfe") != 0)
        return false;
    text->clear();
    for (size_t i = 2; i < bytes.size(); i += 2)
        text->push_back(static_cast<wchar_t>(static_cast<unsigned char>(bytes[i])
                                             | static_cast<unsigned char>(bytes[i + 1]) << 8));
    return true;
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

struct WindowSearch {
    std::vector<DWORD> processIds;
    std::vector<std::wstring>* seen;
};

inline BOOL CALLBACK NoteVisibleWindow(HWND window, LPARAM param)
{
    WindowSearch* search = reinterpret_cast<WindowSearch*>(param);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    for (DWORD id : search->processIds) {
        if (id == owner && IsWindowVisible(window)) {
            wchar_t className[64] = {}, title[256] = {};
            GetClassNameW(window, className, 64);
            GetWindowTextW(window, title, 256);
            search->seen->push_back(std::wstring(className) + L" \"" + title + L"\"");
        }
    }
    return TRUE;
}

// Every visible top-level window that the program, or a process it started,
// shows while watched for watchMs (looked at every 10 ms), even after the
// program ended; "class "title"" for each sighting.
inline std::vector<std::wstring> WatchForWindows(const StartedProgram& program, DWORD watchMs)
{
    std::vector<std::wstring> seen;
    for (DWORD waited = 0; waited < watchMs && seen.empty(); waited += 10) {
        struct {
            JOBOBJECT_BASIC_PROCESS_ID_LIST list;
            ULONG_PTR more[63];
        } ids = {};
        ids.list.NumberOfAssignedProcesses = 64;
        WindowSearch search = {std::vector<DWORD>(1, program.process.dwProcessId), &seen};
        if (QueryInformationJobObject(program.job, JobObjectBasicProcessIdList, &ids, sizeof ids, NULL)) {
            for (DWORD i = 0; i < ids.list.NumberOfProcessIdsInList; ++i)
                search.processIds.push_back(static_cast<DWORD>(ids.list.ProcessIdList[i]));
        }
        EnumWindows(NoteVisibleWindow, reinterpret_cast<LPARAM>(&search));
        Sleep(10);
    }
    return seen;
}

inline std::string Joined(const std::vector<std::wstring>& lines)
{
    std::string text;
    for (const std::wstring& line : lines)
        text += Utf8(line) + "\n";
    return text;
}

// What one run of a program showed: each message box as it was before it was
// answered, any other window, and the exit code.
struct ProgramRun {
    std::vector<MessageBoxView> boxes;
    std::vector<std::wstring> otherWindows;
    DWORD exitCode = STILL_ACTIVE;
};

// Starts the program with an exact command line and watches it. Each box
// captioned caption is answered in turn from answers (then OK, or No); with
// no answers at all, the run is only watched for watchMs, and whatever it
// shows is noted and left for CloseProgram to end.
inline ProgramRun RunWatched(const std::wstring& application, const std::wstring& line,
                             const std::vector<int>& answers, const wchar_t* caption, DWORD watchMs = 0,
                             const wchar_t* currentDirectory = NULL)
{
    ProgramRun run;
    StartedProgram program = StartProgram(application, line, NULL, currentDirectory);
    EXPECT_TRUE(program.started) << "error " << program.error;
    if (!program.started)
        return run;
    if (answers.empty()) {
        run.otherWindows = WatchForWindows(program, watchMs);
    } else {
        MessageBoxView box;
        while (run.boxes.size() < 5 && WaitForMessageBox(program, caption, &box, 60000)) {
            EXPECT_TRUE(ReadBoxIcon(&box)) << "the box's icon could not be read";
            run.boxes.push_back(box);
            size_t index = run.boxes.size() - 1;
            AnswerBox(box, index < answers.size() ? answers[index] : (box.hasOk ? IDOK : IDNO));
        }
    }
    run.exitCode = WaitForExit(program, 20000);
    CloseProgram(&program);
    return run;
}
