// What the Windows tests share: paths in the test prefix, exact process
// starts, scratch folders, and a driver for another process's message boxes.
// Text is UTF-16 throughout, as the programs under test take it.
#pragma once

#include <windows.h>

#include "box_icon_hook.h"

#include <functional>
#include <string>
#include <vector>

// The code page this build of the tests runs in (the locale its wrapper sets).
#ifndef QUORVANE_CODE_PAGE
#define QUORVANE_CODE_PAGE 1252
#endif

// A program next to the running test program (drive B: in the test prefix).
std::wstring ProgramPath(const wchar_t* fileName);

// T:\<name>, emptied and created afresh. Every test works below T:\ alone.
std::wstring FreshScratchFolder(const std::wstring& name);

// Deletes a tree below T:\ for the tests' own set-up; clears read-only
// attributes and never enters a link. Refuses any path outside T:\.
void WipeTree(const std::wstring& path);

// Paths below a drive go through "\\?\", so that fixtures may pass MAX_PATH
// and hold names ending in dots or blanks.
std::wstring LongPath(const std::wstring& path);
// Both report whether the folder (with every folder above it) or the file
// with all of its content is there afterwards: a set-up step that failed is
// the test's failure, never a pass.
bool MakeFolder(const std::wstring& path);
bool WriteTextFile(const std::wstring& path, const std::string& content);
bool ReadTextFile(const std::wstring& path, std::string* content);
bool PathExists(const std::wstring& path);
// Names of a folder's entries in the order the file system lists them.
std::vector<std::wstring> ListingOrder(const std::wstring& folder);

// Below folder, a chain of folders with names of 20 units (two of them
// Cyrillic) until the path passes units, and a file leaf.txt at its end.
// Returns the deepest folder's path. The host's limit is 4,096 bytes of UTF-8
// for the whole host path, so units well below that are reached.
std::wstring MakeDeepChain(const std::wstring& folder, size_t units);

// A folder that is a link (a reparse point) leads out of the prefix's own
// folders; tests that aim the remover at a system folder check this first.
bool IsLink(const std::wstring& path);

// The current environment with the named variables (in any spelling) taken
// out and the given "NAME=value" entries added, as a block for CreateProcessW.
std::wstring EnvironmentWithout(const std::vector<std::wstring>& names, const std::vector<std::wstring>& added);

// The same without every "classpath", so that none of the host's reaches a start.
std::wstring EnvironmentBlock(const std::vector<std::wstring>& entries);

// Asks done() every pollMs until it says true or timeoutMs have passed on the
// clock; true when it did. Every wait of the tests is this one: a count of
// sleeps is no deadline, since a loaded machine stretches each sleep and each look.
bool WaitUntil(DWORD timeoutMs, const std::function<bool()>& done, DWORD pollMs = 10);

// Asks the host helper a test runs under (exchange-on-request.py) to make
// case n's next exchange below area (a T:\ folder), and waits until the host
// says it has: each request is numbered, and the host makes each number once,
// so that a request written twice never trades the folders back. A request
// that cannot be written, or an exchange not made within 60 s, is the test's
// failure (ADD_FAILURE, with the error or the number the host made).
bool ExchangeOnTheHost(const std::wstring& area, int n);

// A process started with an exact command line inside a job of its own, so
// that everything it starts in turn can be found and ended. (What the job
// counts includes helpers that Wine itself starts: the first box after the
// server's start brings one. Whether a program started a command is decided
// from what only that command leaves, never from these counts.)
struct StartedProgram {
    PROCESS_INFORMATION process = {};
    HANDLE job = NULL;
    bool started = false;
    DWORD error = 0;
};

// inheritHandles and creationFlags go to CreateProcessW as they are (with
// CREATE_SUSPENDED and CREATE_UNICODE_ENVIRONMENT added).
StartedProgram StartProgram(const std::wstring& application, const std::wstring& commandLine,
                            const std::wstring* environment = NULL, const wchar_t* currentDirectory = NULL,
                            bool inheritHandles = false, DWORD creationFlags = 0);
// Exit code, or STILL_ACTIVE when the process is still running after timeoutMs.
DWORD WaitForExit(const StartedProgram& program, DWORD timeoutMs);
// The program and everything it started, by process id.
std::vector<DWORD> JobProcessIds(const StartedProgram& program);
// The visible windows of the program and everything it started, now, each as
// its class and "title".
std::vector<std::wstring> VisibleWindowsOf(const StartedProgram& program);
// How many processes of the job still run.
DWORD JobProcessesActive(const StartedProgram& program);
// Waits until no process of the job runs any more; false on timeout.
bool WaitForJobToEmpty(const StartedProgram& program, DWORD timeoutMs);
// The program has ended, and nothing it started still runs.
bool HasEnded(const StartedProgram& program);
void CloseProgram(StartedProgram* program);

const char* BoxIconName(BoxIcon icon);

// A message box of another process, as that process shows it.
struct MessageBoxView {
    HWND window = NULL;
    std::wstring text;
    std::wstring caption;
    bool hasOk = false, hasCancel = false, hasYes = false, hasNo = false;
    // Every button of the box among IDOK to IDCONTINUE and IDHELP, ascending.
    std::vector<int> buttons;
    bool hasIcon = false;
    HWND owner = NULL;
    HICON icon = NULL;                       // a handle of the box's process: it names nothing here
    BoxIcon standardIcon = BOX_ICON_UNREAD;  // filled by ReadBoxIcon
};

// Waits for a box with this caption from the program or anything it started.
// False when they all ended first or nothing came within timeoutMs.
// pollMs: how often to look; each look asks the server, which a timed run
// may want to leave alone.
bool WaitForMessageBox(const StartedProgram& program, const wchar_t* caption, MessageBoxView* box,
                       DWORD timeoutMs = 20000, DWORD pollMs = 10);
// What a box shows: its text, caption, buttons, icon handle and owner.
MessageBoxView ReadMessageBox(HWND window);
// Asks the box's own process which standard icon the box shows, and sets
// box->standardIcon. An icon handle names an object of its process only, and
// another process can neither read nor draw it (Wine: ERROR_INVALID_CURSOR_HANDLE),
// so a hook (box_icon_hook.dll, next to the test program) runs in the box's
// thread and compares the box's icon with LoadIconW(NULL, IDI_...) there: a
// standard icon is loaded once a process, so the handles are equal. False
// when the box's process did not answer. Kept apart from ReadMessageBox,
// which a timed run calls.
bool ReadBoxIcon(MessageBoxView* box);
void PressButton(const MessageBoxView& box, int buttonId);
// Presses the button and waits until the box is gone.
void AnswerBox(const MessageBoxView& box, int buttonId);

// Runs a console program to its end and returns what it wrote to its output.
std::string CaptureOutput(const std::wstring& application, const std::wstring& commandLine);

// Windows' own text for an error, as FormatMessageW gives it, without the
// line break it ends with; empty where Windows has none.
std::wstring SystemErrorText(DWORD error);

// A program of the system folder, e.g. "uninstaller.exe".
std::wstring SystemProgramPath(const wchar_t* fileName);
// Add/Remove Programs as Wine's uninstaller lists it ("uninstaller --list":
// a line "KEY|||DisplayName" an entry), and whether a line of it begins so.
std::string ProgramsListed();
bool Lists(const std::string& listing, const std::string& line);

// An environment variable of the test process; empty when it is not set or
// not shorter than MAX_PATH.
std::wstring Variable(const wchar_t* name);

// UTF-16 to UTF-8, for messages.
std::string Utf8(const std::wstring& text);
// A file's bytes as UTF-16LE after the byte-order mark, as regedit writes a
// .reg file; false when they do not start with the mark or end in half a unit.
bool DecodeUtf16Le(const std::string& bytes, std::wstring* text);

// One of the user's shell folders (a value of HKCU's User Shell Folders, such
// as "My Music") pointed at folder while this lives; what was stored before
// is put back afterwards. moved() tells whether the value was written.
class MovedShellFolder {
public:
    MovedShellFolder(const wchar_t* value, const std::wstring& folder);
    ~MovedShellFolder();
    MovedShellFolder(const MovedShellFolder&) = delete;
    MovedShellFolder& operator=(const MovedShellFolder&) = delete;
    bool moved() const { return moved_; }

private:
    std::wstring value_;
    std::vector<BYTE> saved_;
    DWORD savedType_ = REG_NONE;
    bool hadValue_ = false, moved_ = false;
};
