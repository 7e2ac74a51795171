/*
 * Gives the tests their scratch files, runs programs under control, and reads and answers the
 * message boxes these show. StartProgram puts a program into a job before its first instruction
 * runs, and the later calls use that job to find the windows of its processes, to wait for them
 * and to end them. A box is found with WaitForMessageBox, asked for its icon with ReadBoxIcon
 * while it is still open, and closed with AnswerBox; CloseProgram comes last. File helpers take
 * plain drive paths and add the long-path prefix themselves. Waiting is mostly polling through
 * WaitUntil.
 */
#include "harness.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cwchar>
#include <map>

namespace {

// GoogleTest keeps its values of each thread (the traces, the result
// reporter) with a watcher thread for every thread that uses them: for the
// main thread, one started by the first SCOPED_TRACE or failure of a test.
// A process that ends while that thread is still starting dies under Wine 8
// of a segmentation fault after its last test passed (the exit signals a
// thread whose start has not finished; measured in 1 of 100 loaded runs of a
// 5 ms test). So it is started here, before main, and waited for until it
// runs: the loader calls every thread's start through this callback, once
// the thread is set up.
volatile LONG threadsStarted = 0;

void NTAPI CountThreadStart(PVOID, DWORD reason, PVOID)
{
    if (reason == DLL_THREAD_ATTACH)
        InterlockedIncrement(&threadsStarted);
}

// The linker sorts the .CRT$XL sections by name into the table of callbacks that the loader walks,
// so the section name alone registers the function. Nothing refers to the pointer, and without
// "used" it could be dropped.
extern "C" __attribute__((section(".CRT$XLY"), used)) const PIMAGE_TLS_CALLBACK kCountThreadStart = CountThreadStart;

// The object below is a global one, so its constructor runs before main and before GoogleTest runs
// a test.
struct WatcherThreadStarted {
    WatcherThreadStarted()
    {
        // Read before the trace is made: the new thread may be counted before the next line runs,
        // and a later reading would then wait for a start that has already happened.
        const LONG before = threadsStarted;
        {
            // The trace ends with this block and so appears in no test's failures, but the thread
            // it started lives on.
            testing::ScopedTrace trace(__FILE__, __LINE__, "GoogleTest's watcher thread");
        }
        if (!WaitUntil(60000, [&] { return threadsStarted > before; })) {
            std::fputs("GoogleTest's watcher thread did not start\n", stderr);
            ExitProcess(97);
        }
    }
} watcherThreadStarted;

}  // namespace

// The path of a file beside the running test program: T:\bin\test.exe and "a.dll" give
// T:\bin\a.dll. The + 1 keeps the last backslash.
std::wstring ProgramPath(const wchar_t* fileName)
{
    wchar_t self[MAX_PATH];
    DWORD length = GetModuleFileNameW(NULL, self, MAX_PATH);
    std::wstring folder(self, length);
    return folder.substr(0, folder.find_last_of(L'\\') + 1) + fileName;
}

static bool IsBelowScratch(const std::wstring& path)
{
    return path.size() > 3 && (path[0] == L'T' || path[0] == L't') && path.compare(1, 2, L":\\") == 0
        && path.find(L"\\..") == std::wstring::npos && path.find(L"\\.\\") == std::wstring::npos;
}

std::wstring LongPath(const std::wstring& path)
{
    return path.size() > 2 && path[1] == L':' ? L"\\\\?\\" + path : path;
}

// Deletes depth first, and checks the path again at each level of the recursion.
void WipeTree(const std::wstring& path)
{
    if (!IsBelowScratch(path))
        ExitProcess(99);  // a test asked to wipe outside its scratch drive
    // The prefixed form is for the system calls; the recursion passes on the plain path, because
    // IsBelowScratch looks for the drive letter at the start.
    std::wstring wide = LongPath(path);
    DWORD attributes = GetFileAttributesW(wide.c_str());
    // Nothing there is no error: FreshScratchFolder wipes before the folder was ever made.
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return;
    // Tested before the attributes are changed and the folder is entered, so the wipe does not go
    // through a link to what lies behind it.
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return;  // links are made and removed on the host
    // A read-only attribute would make the deletion fail.
    SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        DeleteFileW(wide.c_str());
        return;
    }
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileW((wide + L"\\*").c_str(), &entry);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            if (wcscmp(entry.cFileName, L".") != 0 && wcscmp(entry.cFileName, L"..") != 0)
                WipeTree(path + L"\\" + entry.cFileName);
        } while (FindNextFileW(search, &entry));
        FindClose(search);
    }
    // Works on an empty folder only, hence after the loop and after FindClose has given up the
    // search handle.
    RemoveDirectoryW(wide.c_str());
}

std::wstring FreshScratchFolder(const std::wstring& name)
{
    std::wstring path = L"T:\\" + name;
    WipeTree(path);
    if (!MakeFolder(path))
        ExitProcess(98);  // no test can run without its scratch folder
    return path;
}

static bool IsFolder(const std::wstring& path)
{
    DWORD attributes = GetFileAttributesW(LongPath(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Makes the parents from the top down. The search starts at index 3, behind the backslash of the
// drive: T:\a\b makes T:\a in the loop and T:\a\b after it. CreateDirectoryW fails for folders
// that exist, so its results are ignored and the final look at the path decides.
bool MakeFolder(const std::wstring& path)
{
    for (size_t at = path.find(L'\\', 3); at != std::wstring::npos; at = path.find(L'\\', at + 1))
        CreateDirectoryW(LongPath(path.substr(0, at)).c_str(), NULL);
    CreateDirectoryW(LongPath(path).c_str(), NULL);
    return IsFolder(path);
}

bool WriteTextFile(const std::wstring& path, const std::string& content)
{
    // Shared with nobody, so no other process can open the file while it is half written; an
    // existing file is replaced.
    HANDLE file =
        CreateFileW(LongPath(path).c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    BOOL ok = WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, NULL);
    // CloseHandle stands first so that it runs whatever the write gave. A short write counts as a
    // failure.
    return CloseHandle(file) && ok && written == content.size();
}

// When the file cannot be opened, content keeps its old value; ExchangeOnTheHost relies on this to
// report the last mark it read.
bool ReadTextFile(const std::wstring& path, std::string* content)
{
    HANDLE file = CreateFileW(LongPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    content->clear();
    char buffer[4096];
    DWORD read;
    while (ReadFile(file, buffer, sizeof buffer, &read, NULL) && read > 0)
        content->append(buffer, read);
    CloseHandle(file);
    return true;
}

bool PathExists(const std::wstring& path)
{
    return GetFileAttributesW(LongPath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Adds folders of 20 units, 21 with the backslash, until the path has at least the wanted length:
// from the 7 units of T:\deep and a wish for 60 it goes over 28 and 49 to 70. The leaf file's path
// is 9 units longer than the path returned.
std::wstring MakeDeepChain(const std::wstring& folder, size_t units)
{
    std::wstring path = folder;
    // The hyphen also ends the second \x escape, which would otherwise take in the digits after
    // it.
    while (path.size() < units)
        path += L"\\\x0434\x0435-0123456789abcdefg";
    MakeFolder(path);
    WriteTextFile(path + L"\\leaf.txt", "leaf");
    return path;
}

// The attributes are those of the link itself, so a link whose target is gone counts too.
bool IsLink(const std::wstring& path)
{
    DWORD attributes = GetFileAttributesW(LongPath(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// Builds a block as CreateProcessW takes it: strings that each end in a zero, and one more zero
// after the last. Added entries are not compared with the inherited ones, so a variable to be
// replaced must be in names as well.
std::wstring EnvironmentWithout(const std::vector<std::wstring>& names, const std::vector<std::wstring>& added)
{
    std::wstring block;
    wchar_t* strings = GetEnvironmentStringsW();
    for (const wchar_t* entry = strings; *entry != 0; entry += wcslen(entry) + 1) {
        bool dropped = false;
        // The "=" must follow directly and case does not count: "classpath" drops CLASSPATH=x but
        // keeps CLASSPATHS=x.
        for (const std::wstring& name : names)
            dropped = dropped || (_wcsnicmp(entry, name.c_str(), name.size()) == 0 && entry[name.size()] == L'=');
        if (!dropped)
            block.append(entry).push_back(0);
    }
    FreeEnvironmentStringsW(strings);
    for (const std::wstring& entry : added)
        block.append(entry).push_back(0);
    block.push_back(0);
    return block;
}

// The CLASSPATH of whoever runs the tests is kept out, unless entries brings its own.
std::wstring EnvironmentBlock(const std::vector<std::wstring>& entries)
{
    return EnvironmentWithout({L"classpath"}, entries);
}

// The condition is asked before the clock, so it is tried once even with a timeout of 0 and once
// more after the last sleep. The wait can therefore run over the timeout by about one poll and the
// time done() takes.
bool WaitUntil(DWORD timeoutMs, const std::function<bool()>& done, DWORD pollMs)
{
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    for (;;) {
        if (done())
            return true;
        if (GetTickCount64() >= deadline)
            return false;
        Sleep(pollMs);
    }
}

// Asks the host for the exchange of case n and waits for its mark. The count per area and case
// tells this request's mark from an earlier one's: the first call for case 3 writes "3 1" and
// waits until 3\exchanged holds exactly "1", the second writes "3 2".
bool ExchangeOnTheHost(const std::wstring& area, int n)
{
    static std::map<std::wstring, std::map<int, int>> asked;
    const std::wstring request = area + L"\\request", mark = area + L"\\" + std::to_wstring(n) + L"\\exchanged";
    const std::string number = std::to_string(++asked[area][n]);
    // The host reads and removes the last request while this one is written:
    // a write or rename that meets it then is tried again, and a lasting
    // failure is told with its error.
    DWORD error = 0;
    bool written = WaitUntil(
        10000,
        [&] {
            // Written under another name and then renamed, so that the host does not find a
            // half-written request.
            if (WriteTextFile(request + L".partial", std::to_string(n) + " " + number)
                && MoveFileExW((request + L".partial").c_str(), request.c_str(), MOVEFILE_REPLACE_EXISTING))
                return true;
            error = GetLastError();
            return false;
        },
        20);
    if (!written) {
        ADD_FAILURE() << "the request could not be written: error " << error;
        return false;
    }
    std::string made;
    // An old or incomplete mark differs from the number and is simply read again.
    if (WaitUntil(
            60000, [&] { return ReadTextFile(mark, &made) && made == number; }, 2))
        return true;
    ADD_FAILURE() << "exchange " << number << " of case " << n << " not made; the host has made " << made;
    return false;
}

// Even a failed start returns a job handle, so CloseProgram is due in either case.
StartedProgram StartProgram(const std::wstring& application, const std::wstring& commandLine,
                            const std::wstring* environment, const wchar_t* currentDirectory, bool inheritHandles,
                            DWORD creationFlags)
{
    StartedProgram program;
    // CreateProcessW may write into its command line, so it gets a copy of its own that ends in a
    // zero.
    std::vector<wchar_t> line(commandLine.begin(), commandLine.end());
    line.push_back(0);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    program.job = CreateJobObjectW(NULL, NULL);
    // NULL hands on this process's environment. A given block must hold wide characters, as the
    // Unicode flag below says, and end in two zeros, as EnvironmentWithout makes it.
    void* block = environment ? const_cast<wchar_t*>(environment->data()) : NULL;
    program.started = CreateProcessW(application.c_str(), line.data(), NULL, NULL, inheritHandles,
                                     creationFlags | CREATE_SUSPENDED | CREATE_UNICODE_ENVIRONMENT, block,
                                     currentDirectory, &startup, &program.process)
        != FALSE;
    if (!program.started) {
        // Taken at once, before another call can change the last error.
        program.error = GetLastError();
        return program;
    }
    // Done while the program is still suspended: a child it started before this would be outside
    // the job, and the searches and the clean-up would miss it.
    AssignProcessToJobObject(program.job, program.process.hProcess);
    ResumeThread(program.process.hThread);
    return program;
}

// STILL_ACTIVE means that the program had not ended within the timeout.
DWORD WaitForExit(const StartedProgram& program, DWORD timeoutMs)
{
    if (WaitForSingleObject(program.process.hProcess, timeoutMs) != WAIT_OBJECT_0)
        return STILL_ACTIVE;
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(program.process.hProcess, &code);
    return code;
}

// The structure is zeroed first, so a query that fails reads as no active process.
static JOBOBJECT_BASIC_ACCOUNTING_INFORMATION JobAccounting(const StartedProgram& program)
{
    JOBOBJECT_BASIC_ACCOUNTING_INFORMATION info = {};
    QueryInformationJobObject(program.job, JobObjectBasicAccountingInformation, &info, sizeof info, NULL);
    return info;
}

DWORD JobProcessesActive(const StartedProgram& program)
{
    return JobAccounting(program).ActiveProcesses;
}

bool WaitForJobToEmpty(const StartedProgram& program, DWORD timeoutMs)
{
    return WaitUntil(timeoutMs, [&] { return JobProcessesActive(program) == 0; });
}

bool HasEnded(const StartedProgram& program)
{
    // The program's own process is asked first: Wine's job accounting can
    // count no active process for a moment while it runs.
    return WaitForSingleObject(program.process.hProcess, 0) == WAIT_OBJECT_0 && JobProcessesActive(program) == 0;
}

// The program's own process is ended first, then through the job whatever it started. Closing the
// job handle alone would let those processes run on, as the job has no kill-on-close limit.
void CloseProgram(StartedProgram* program)
{
    if (program->started) {
        if (WaitForSingleObject(program->process.hProcess, 0) != WAIT_OBJECT_0)
            TerminateProcess(program->process.hProcess, 1);
        CloseHandle(program->process.hThread);
        CloseHandle(program->process.hProcess);
    }
    if (program->job) {
        TerminateJobObject(program->job, 1);
        CloseHandle(program->job);
    }
    *program = StartedProgram();
}

// What WaitForMessageBox hands to MatchBox through EnumWindows; found stays NULL when no window
// matches.
struct BoxSearch {
    std::vector<DWORD> processIds;
    const wchar_t* caption;
    HWND found;
};

static BOOL CALLBACK MatchBox(HWND window, LPARAM param)
{
    BoxSearch* search = reinterpret_cast<BoxSearch*>(param);
    // The id of the process the window belongs to, not the owner window that MessageBoxView has.
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    bool ours = false;
    for (DWORD id : search->processIds)
        ours = ours || id == owner;
    wchar_t className[32];
    wchar_t title[256];
    // A box is shown only once its text and buttons are in place: before that
    // it may be found with an empty text.
    if (ours && IsWindowVisible(window) && GetClassNameW(window, className, 32) && wcscmp(className, L"#32770") == 0
        && GetWindowTextW(window, title, 256) >= 0 && wcscmp(title, search->caption) == 0) {
        search->found = window;
        // FALSE ends the enumeration at the first match.
        return FALSE;
    }
    return TRUE;
}

struct WindowSearch {
    std::vector<DWORD> processIds;
    std::vector<std::wstring>* seen;
};

// Notes a window as its class and title, such as #32770 "Setup", and returns TRUE so that the
// enumeration goes on to the rest.
static BOOL CALLBACK NoteVisibleWindow(HWND window, LPARAM param)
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

std::vector<std::wstring> VisibleWindowsOf(const StartedProgram& program)
{
    std::vector<std::wstring> seen;
    WindowSearch search = {JobProcessIds(program), &seen};
    EnumWindows(NoteVisibleWindow, reinterpret_cast<LPARAM>(&search));
    return seen;
}

// The program's own id is put in first, so it is there even if the job cannot be asked. The job's
// list can name it a second time.
std::vector<DWORD> JobProcessIds(const StartedProgram& program)
{
    // The system's structure ends in an array of one id; the 63 behind it make room for 64.
    struct {
        JOBOBJECT_BASIC_PROCESS_ID_LIST list;
        ULONG_PTR more[63];
    } ids = {};
    ids.list.NumberOfAssignedProcesses = 64;
    std::vector<DWORD> result(1, program.process.dwProcessId);
    if (QueryInformationJobObject(program.job, JobObjectBasicProcessIdList, &ids, sizeof ids, NULL)) {
        for (DWORD i = 0; i < ids.list.NumberOfProcessIdsInList; ++i)
            result.push_back(static_cast<DWORD>(ids.list.ProcessIdList[i]));
    }
    return result;
}

// Returns early with false once the program and its job have ended, since no box can come then. On
// false, box is left as it was.
bool WaitForMessageBox(const StartedProgram& program, const wchar_t* caption, MessageBoxView* box, DWORD timeoutMs,
                       DWORD pollMs)
{
    HWND found = NULL;
    WaitUntil(
        timeoutMs,
        [&] {
            // The ids are asked for anew at each poll, so a box of a child process started in the
            // meantime is found too.
            BoxSearch search = {JobProcessIds(program), caption, NULL};
            EnumWindows(MatchBox, reinterpret_cast<LPARAM>(&search));
            found = search.found;
            return found != NULL || HasEnded(program);
        },
        pollMs);
    if (found == NULL)
        return false;
    *box = ReadMessageBox(found);
    return true;
}

// Reads the box from outside through its controls. Which standard icon it shows is not found out
// here; that takes ReadBoxIcon.
MessageBoxView ReadMessageBox(HWND window)
{
    MessageBoxView box;
    box.window = window;
    HWND textControl = GetDlgItem(window, 0xFFFF);
    int length = textControl ? GetWindowTextLengthW(textControl) : 0;
    // Filled with zeros, so the text is ended even if nothing is copied. For 5 units the buffer
    // has 7 and the call below is offered 6, the text and its zero.
    std::vector<wchar_t> text(static_cast<size_t>(length) + 2, 0);
    GetDlgItemTextW(window, 0xFFFF, text.data(), length + 1);
    box.text = text.data();
    std::vector<wchar_t> caption(static_cast<size_t>(GetWindowTextLengthW(window)) + 2, 0);
    GetWindowTextW(window, caption.data(), static_cast<int>(caption.size()));
    box.caption = caption.data();
    box.hasOk = GetDlgItem(window, IDOK) != NULL;
    box.hasCancel = GetDlgItem(window, IDCANCEL) != NULL;
    box.hasYes = GetDlgItem(window, IDYES) != NULL;
    box.hasNo = GetDlgItem(window, IDNO) != NULL;
    // The order of this list becomes the order of box.buttons, which BoxIs compares as it stands:
    // a box with Yes, No and Cancel gives 2, 6, 7.
    for (int id : {IDOK, IDCANCEL, IDABORT, IDRETRY, IDIGNORE, IDYES, IDNO, IDTRYAGAIN, IDCONTINUE, IDHELP}) {
        if (GetDlgItem(window, id) != NULL)
            box.buttons.push_back(id);
    }
    // The same control as kBoxIconControl. The handle belongs to the box's process, so here it
    // tells only whether there is an icon.
    HWND icon = GetDlgItem(window, 0x440);
    box.icon = icon ? reinterpret_cast<HICON>(SendMessageW(icon, STM_GETICON, 0, 0)) : NULL;
    box.hasIcon = box.icon != NULL;
    box.owner = GetWindow(window, GW_OWNER);
    return box;
}

const char* BoxIconName(BoxIcon icon)
{
    // Without a default case the compiler can warn of an enumerator that is missing here; the
    // return below is for values outside the enumeration.
    switch (icon) {
    case BOX_ICON_UNREAD:
        return "unread";
    case BOX_ICON_NONE:
        return "none";
    case BOX_ICON_ERROR:
        return "error";
    case BOX_ICON_QUESTION:
        return "question";
    case BOX_ICON_WARNING:
        return "warning";
    case BOX_ICON_INFORMATION:
        return "information";
    case BOX_ICON_OTHER:
        return "other";
    }
    return "?";
}

// Has the hook library answer from within the box's own thread: install the hook, send it the
// message, remove it, then read the answer from the window property. The box must still be open.
// On false, standardIcon stays BOX_ICON_UNREAD.
bool ReadBoxIcon(MessageBoxView* box)
{
    box->standardIcon = BOX_ICON_UNREAD;
    // Loaded at the first call and kept, since the hook needs the module for as long as it is
    // installed.
    static HMODULE hookModule = LoadLibraryW(ProgramPath(L"box_icon_hook.dll").c_str());
    HOOKPROC hook = hookModule ? reinterpret_cast<HOOKPROC>(GetProcAddress(hookModule, "BoxIconHook")) : NULL;
    // A thread id of 0 means that the window is gone. It must not reach SetWindowsHookExW, where 0
    // stands for all threads of the desktop.
    DWORD thread = GetWindowThreadProcessId(box->window, NULL);
    if (hook == NULL || thread == 0)
        return false;
    HHOOK installed = SetWindowsHookExW(WH_CALLWNDPROC, hook, hookModule, thread);
    if (installed == NULL)
        return false;
    // An answer left by an earlier reading would otherwise pass for this one's.
    RemovePropW(box->window, kBoxIconProperty);
    DWORD_PTR ignored;
    // It has to be sent, not posted, because a WH_CALLWNDPROC hook sees sent messages only. The
    // result is not needed: whether the property was set tells if the hook ran.
    SendMessageTimeoutW(box->window, RegisterWindowMessageW(kBoxIconMessage), 0, 0, SMTO_NORMAL, 20000, &ignored);
    UnhookWindowsHookEx(installed);
    ULONG_PTR answer = reinterpret_cast<ULONG_PTR>(GetPropW(box->window, kBoxIconProperty));
    // A missing property reads as 0, which is also BOX_ICON_UNREAD, so no real answer is lost by
    // refusing it.
    if (answer == 0 || answer > BOX_ICON_OTHER)
        return false;
    box->standardIcon = static_cast<BoxIcon>(answer);
    return true;
}

void PressButton(const MessageBoxView& box, int buttonId)
{
    SendMessageW(GetDlgItem(box.window, buttonId), BM_CLICK, 0, 0);
}

// Waits until the window is gone, so that a following search for a box with the same caption does
// not find this one again.
void AnswerBox(const MessageBoxView& box, int buttonId)
{
    PressButton(box, buttonId);
    WaitUntil(
        20000, [&] { return !IsWindow(box.window); }, 5);
}

std::string CaptureOutput(const std::wstring& application, const std::wstring& commandLine)
{
    // A file, not a pipe: helpers that the program leaves behind could hold a
    // pipe's write end open, and the read would never end.
    wchar_t folder[MAX_PATH], path[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    // With 0 as its number the call picks an unused name and creates the file, which is then
    // opened again with an inheritable handle.
    GetTempFileNameW(folder, L"out", 0, path);
    SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, NULL, TRUE};
    HANDLE output = CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_TEMPORARY, NULL);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = output;
    startup.hStdError = output;
    PROCESS_INFORMATION process;
    std::vector<wchar_t> line(commandLine.begin(), commandLine.end());
    line.push_back(0);
    if (CreateProcessW(application.c_str(), line.data(), NULL, NULL, TRUE, CREATE_NO_WINDOW, NULL, NULL, &startup,
                       &process)) {
        // After 20 seconds the program is left running, and what it has written so far is
        // returned.
        WaitForSingleObject(process.hProcess, 20000);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    CloseHandle(output);
    std::string text;
    // Write sharing is needed here: a helper left behind may still hold the inherited handle, and
    // the file could not be opened without it.
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING, 0, NULL);
    if (file != INVALID_HANDLE_VALUE) {
        char buffer[4096];
        DWORD read;
        while (ReadFile(file, buffer, sizeof buffer, &read, NULL) && read > 0)
            text.append(buffer, read);
        CloseHandle(file);
    }
    DeleteFileW(path);
    return text;
}

// Inserts such as %1 stay in the text, as there are no arguments to fill them. An error without a
// message gives an empty string.
std::wstring SystemErrorText(DWORD error)
{
    wchar_t text[1024] = {};
    DWORD length =
        FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, NULL, error, 0, text, 1024, NULL);
    std::wstring reason(text, length);
    // System messages end in a line break, which would split the line they are quoted in.
    while (!reason.empty() && (reason.back() == L'\r' || reason.back() == L'\n'))
        reason.pop_back();
    return reason;
}

std::wstring SystemProgramPath(const wchar_t* fileName)
{
    wchar_t folder[MAX_PATH];
    UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    return std::wstring(folder, length) + L"\\" + fileName;
}

// Accepts only an even number of bytes that begins with the mark FF FE, and leaves text alone
// otherwise. The low byte comes first: 34 04 becomes 0x0434. The mark alone gives an empty text
// and true.
bool DecodeUtf16Le(const std::string& bytes, std::wstring* text)
{
    if (bytes.size() < 2 || bytes.size() % 2 != 0 || bytes.compare(0, 2, "\xff\xfe") != 0)
        return false;
    text->clear();
    // The casts to unsigned char keep a byte from 0x80 up from being extended with its sign and
    // spoiling the other half.
    for (size_t i = 2; i < bytes.size(); i += 2)
        text->push_back(
            static_cast<wchar_t>(static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8));
    return true;
}

std::string ProgramsListed()
{
    return CaptureOutput(SystemProgramPath(L"uninstaller.exe"), L"uninstaller --list");
}

// The line break put before both ties the match to the start of a line, the first one included.
// The end is left open: "abc" is also found in a line "abcdef".
bool Lists(const std::string& listing, const std::string& line)
{
    return ("\n" + listing).find("\n" + line) != std::string::npos;
}

// For a value that does not fit, the system returns the size it needs, so such a value gives an
// empty string, just as an unset variable does.
std::wstring Variable(const wchar_t* name)
{
    wchar_t value[MAX_PATH] = {};
    DWORD length = GetEnvironmentVariableW(name, value, MAX_PATH);
    return length < MAX_PATH ? std::wstring(value, length) : std::wstring();
}

// The first call measures, the second converts. The length is passed explicitly, so no closing
// zero is counted in; an empty text measures 0 and gives an empty string.
std::string Utf8(const std::wstring& text)
{
    int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), NULL, 0, NULL, NULL);
    std::string narrow(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &narrow[0], length, NULL, NULL);
    return narrow;
}

// Names of a folder's entries in the order the file system lists them.
std::vector<std::wstring> ListingOrder(const std::wstring& folder)
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW entry;
    HANDLE search = ::FindFirstFileW(LongPath(folder + L"\\*").c_str(), &entry);
    // A folder that cannot be searched gives the same empty list as an empty one.
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        std::wstring name = entry.cFileName;
        if (name != L"." && name != L"..")
            names.push_back(name);
    } while (::FindNextFileW(search, &entry));
    ::FindClose(search);
    return names;
}

static const wchar_t kUserShellFolders[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";

// Points a shell folder of the current user elsewhere for as long as the object lives. The old
// value must be saved before the new one is written, as the destructor puts it back from these
// members.
MovedShellFolder::MovedShellFolder(const wchar_t* value, const std::wstring& folder)
    : value_(value)
{
    HKEY key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kUserShellFolders, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, &key) != ERROR_SUCCESS)
        return;
    DWORD size = 0;
    // Asked without a buffer first, for the type and the size in bytes; the second query fills
    // saved_.
    hadValue_ = RegQueryValueExW(key, value, NULL, &savedType_, NULL, &size) == ERROR_SUCCESS;
    saved_.resize(size);
    if (hadValue_)
        hadValue_ = RegQueryValueExW(key, value, NULL, &savedType_, saved_.data(), &size) == ERROR_SUCCESS;
    // The size is in bytes and includes the closing zero: T:\docs with its 7 units takes 16.
    moved_ = RegSetValueExW(key, value, 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                            static_cast<DWORD>((folder.size() + 1) * sizeof(wchar_t)))
        == ERROR_SUCCESS;
    RegCloseKey(key);
}

// Does nothing if the value was never changed. Otherwise the saved bytes go back under their old
// type, and a value that did not exist before is deleted, not left empty.
MovedShellFolder::~MovedShellFolder()
{
    HKEY key;
    if (!moved_ || RegOpenKeyExW(HKEY_CURRENT_USER, kUserShellFolders, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS)
        return;
    if (hadValue_)
        RegSetValueExW(key, value_.c_str(), 0, savedType_, saved_.data(), static_cast<DWORD>(saved_.size()));
    else
        RegDeleteValueW(key, value_.c_str());
    RegCloseKey(key);
}
