// What the Windows tests share: paths in the test prefix, exact process
// starts, scratch folders, and a driver for another process's message boxes.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// A program next to the running test program (drive B: in the test prefix).
std::string ProgramPath(const char* fileName);

// T:\<name>, emptied and created afresh. Every test works below T:\ alone.
std::string FreshScratchFolder(const std::string& name);

// Deletes a tree below T:\ for the tests' own set-up; clears read-only
// attributes and never enters a link. Refuses any path outside T:\.
void WipeTree(const std::string& path);

void MakeFolder(const std::string& path);
void WriteTextFile(const std::string& path, const std::string& content);
bool ReadTextFile(const std::string& path, std::string* content);
bool PathExists(const std::string& path);

// The current environment with every "classpath" (in any spelling) taken
// out and the given "NAME=value" entries added, as a block for CreateProcessA.
std::string EnvironmentBlock(const std::vector<std::string>& entries);

// A process started with an exact command line inside a job of its own, so
// that everything it starts in turn can be counted.
struct StartedProgram {
    PROCESS_INFORMATION process = {};
    HANDLE job = NULL;
    bool started = false;
    DWORD error = 0;
};

StartedProgram StartProgram(const std::string& application, const std::string& commandLine,
                            const std::string* environment = NULL, const char* currentDirectory = NULL);
// Exit code, or STILL_ACTIVE when the process is still running after timeoutMs.
DWORD WaitForExit(const StartedProgram& program, DWORD timeoutMs);
// How many processes ever ran in the job, and how many still run.
DWORD JobProcessesTotal(const StartedProgram& program);
DWORD JobProcessesActive(const StartedProgram& program);
// Waits until no process of the job runs any more; false on timeout.
bool WaitForJobToEmpty(const StartedProgram& program, DWORD timeoutMs);
void CloseProgram(StartedProgram* program);

// A message box of another process, as that process shows it.
struct MessageBoxView {
    HWND window = NULL;
    std::string text;
    bool hasOk = false, hasCancel = false, hasYes = false, hasNo = false;
    bool hasIcon = false;
    HWND owner = NULL;
};

// Waits for a box with this caption from the program or anything it started.
// False when they all ended first or nothing came within timeoutMs.
// pollMs: how often to look; each look asks the server, which a timed run
// may want to leave alone.
bool WaitForMessageBox(const StartedProgram& program, const char* caption, MessageBoxView* box,
                       DWORD timeoutMs = 20000, DWORD pollMs = 10);
// What a box shows: its text, buttons, icon and owner.
MessageBoxView ReadMessageBox(HWND window);
void PressButton(const MessageBoxView& box, int buttonId);

// Runs a console program to its end and returns what it wrote to its output.
std::string CaptureOutput(const std::string& application, const std::string& commandLine);

// A program of the system folder, e.g. "uninstaller.exe".
std::string SystemProgramPath(const char* fileName);
