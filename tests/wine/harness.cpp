/*
 * Gives the tests their way to the outside world: file set-up on the scratch drive, process
 * starts, and a look into other processes' message boxes. A started process is put in a job before
 * it runs, and the counts, the box search and the final clean-up all go through that job.
 * StartedProgram therefore carries the shared state from StartProgram through the waits to
 * CloseProgram. The box search polls the desktop's windows and hands a match to ReadMessageBox,
 * whose result PressButton can use. Paths stay 8-bit at the interface and are widened just before
 * the file calls that may meet long paths.
 */
#include "harness.h"

#include "probe_record.h"

#include <cstring>

// The cut keeps the folder's last backslash, so the file name is simply appended.
std::string ProgramPath(const char* fileName)
{
    char self[MAX_PATH];
    DWORD length = GetModuleFileNameA(NULL, self, sizeof self);
    std::string folder(self, length);
    return folder.substr(0, folder.find_last_of('\\') + 1) + fileName;
}

// The guard in front of every deletion by WipeTree. More than three characters are required, so
// the bare root "T:\" is refused. Two dots anywhere refuse the path too, even within a name such
// as "a..b".
static bool IsBelowScratch(const std::string& path)
{
    return path.size() > 3 && (path[0] == 'T' || path[0] == 't') && path.compare(1, 2, ":\\") == 0
        && path.find("..") == std::string::npos;
}

// The tests' own file calls take the wide forms with "\\?\": Wine's 8-bit
// file functions stop at MAX_PATH, and fixtures go past it.
static std::wstring LongPath(const std::string& path)
{
    // With -1 as input length, the returned count includes the terminator, which the resize below
    // takes off again.
    int length = MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, NULL, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, &wide[0], length);
    wide.resize(static_cast<size_t>(length - 1));
    // The prefix is valid only before a full path, so relative paths go without it. It also turns
    // off path clean-up: callers must use backslashes.
    return path.size() > 2 && path[1] == ':' ? L"\\\\?\\" + wide : wide;
}

static std::string Narrow(const wchar_t* text)
{
    int length = WideCharToMultiByte(CP_ACP, 0, text, -1, NULL, 0, NULL, NULL);
    std::string narrow(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_ACP, 0, text, -1, &narrow[0], length, NULL, NULL);
    narrow.resize(static_cast<size_t>(length - 1));
    return narrow;
}

void WipeTree(const std::string& path)
{
    if (!IsBelowScratch(path))
        ExitProcess(99);  // a test asked to wipe outside its scratch drive
    std::wstring wide = LongPath(path);
    DWORD attributes = GetFileAttributesW(wide.c_str());
    // Nothing there counts as done, which lets FreshScratchFolder wipe a folder that was never
    // made.
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return;
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return;  // links are made and removed on the host
    // A read-only file could not be deleted otherwise. The test below still uses the attributes
    // read before this change.
    SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        DeleteFileW(wide.c_str());
        return;
    }
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileW((wide + L"\\*").c_str(), &entry);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            // Following ".." would build a path that IsBelowScratch refuses, and so end the whole
            // test program.
            if (wcscmp(entry.cFileName, L".") != 0 && wcscmp(entry.cFileName, L"..") != 0)
                WipeTree(path + "\\" + Narrow(entry.cFileName));
        } while (FindNextFileW(search, &entry));
        // Closed before the removal, since an open search can keep the folder from disappearing.
        FindClose(search);
    }
    RemoveDirectoryW(wide.c_str());
}

std::string FreshScratchFolder(const std::string& name)
{
    std::string path = "T:\\" + name;
    WipeTree(path);
    MakeFolder(path);
    return path;
}

void MakeFolder(const std::string& path)
{
    // The search starts behind the drive's "T:\". For "T:\a\b" it finds the backslash at index 4
    // and makes "T:\a"; the call after the loop makes "T:\a\b". Results are ignored because a
    // parent may well exist already.
    for (size_t at = path.find('\\', 3); at != std::string::npos; at = path.find('\\', at + 1))
        CreateDirectoryW(LongPath(path.substr(0, at)).c_str(), NULL);
    CreateDirectoryW(LongPath(path).c_str(), NULL);
}

void WriteTextFile(const std::string& path, const std::string& content)
{
    HANDLE file = CreateFileW(LongPath(path).c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD written;
    WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, NULL);
    CloseHandle(file);
}

// The caller's string is cleared only once the file is open, so a failed open leaves it as it was.
bool ReadTextFile(const std::string& path, std::string* content)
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

bool PathExists(const std::string& path)
{
    return GetFileAttributesW(LongPath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Every entry ends in a NUL and one more NUL ends the block, so the string holds NULs inside: pass
// it on by data(), not as ordinary text.
std::string EnvironmentBlock(const std::vector<std::string>& entries)
{
    std::string block;
    char* strings = GetEnvironmentStringsA();
    for (const char* entry = strings; *entry != '\0'; entry += std::strlen(entry) + 1) {
        if (!IsClasspathEntry(entry))
            block.append(entry).push_back('\0');
    }
    FreeEnvironmentStringsA(strings);
    for (const std::string& entry : entries)
        block.append(entry).push_back('\0');
    block.push_back('\0');
    return block;
}

StartedProgram StartProgram(const std::string& application, const std::string& commandLine,
                            const std::string* environment, const char* currentDirectory)
{
    StartedProgram program;
    // CreateProcessA takes the command line as a writable buffer, hence the copy with its own
    // terminator.
    std::vector<char> line(commandLine.begin(), commandLine.end());
    line.push_back('\0');
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    program.job = CreateJobObjectA(NULL, NULL);
    void* block = environment ? const_cast<char*>(environment->data()) : NULL;
    // Started suspended so that it joins the job before its first instruction. Otherwise a child
    // started early could escape the job and its counts.
    program.started = CreateProcessA(application.c_str(), line.data(), NULL, NULL, FALSE, CREATE_SUSPENDED,
                                     block, currentDirectory, &startup, &program.process) != FALSE;
    // The job handle is open even after a failed start, so CloseProgram is due in both cases.
    if (!program.started) {
        program.error = GetLastError();
        return program;
    }
    AssignProcessToJobObject(program.job, program.process.hProcess);
    ResumeThread(program.process.hThread);
    return program;
}

// A program that itself exits with 259, the value of STILL_ACTIVE, cannot be told from one still
// running.
DWORD WaitForExit(const StartedProgram& program, DWORD timeoutMs)
{
    if (WaitForSingleObject(program.process.hProcess, timeoutMs) != WAIT_OBJECT_0)
        return STILL_ACTIVE;
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(program.process.hProcess, &code);
    return code;
}

static JOBOBJECT_BASIC_ACCOUNTING_INFORMATION JobAccounting(const StartedProgram& program)
{
    // Zeroed first, so a failed query reads as no processes.
    JOBOBJECT_BASIC_ACCOUNTING_INFORMATION info = {};
    QueryInformationJobObject(program.job, JobObjectBasicAccountingInformation, &info, sizeof info, NULL);
    return info;
}

DWORD JobProcessesTotal(const StartedProgram& program)
{
    return JobAccounting(program).TotalProcesses;
}

DWORD JobProcessesActive(const StartedProgram& program)
{
    return JobAccounting(program).ActiveProcesses;
}

bool WaitForJobToEmpty(const StartedProgram& program, DWORD timeoutMs)
{
    // Time is counted in sleeps, so the real wait can be longer. With timeoutMs 25 it looks at 0,
    // 10, 20 and 30, and gives up at the last.
    for (DWORD waited = 0; JobProcessesActive(program) > 0; waited += 10) {
        if (waited >= timeoutMs)
            return false;
        Sleep(10);
    }
    return true;
}

// Closing a job handle does not by itself end the job's processes, so the job is terminated first,
// taking any remaining children along. The reset at the end makes a second call do nothing.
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

struct BoxSearch {
    std::vector<DWORD> processIds;
    const char* caption;
    HWND found;
};

// Called by EnumWindows for each top-level window; FALSE ends the enumeration at the first match,
// and the result travels back through the BoxSearch behind param.
static BOOL CALLBACK MatchBox(HWND window, LPARAM param)
{
    BoxSearch* search = reinterpret_cast<BoxSearch*>(param);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    bool ours = false;
    for (DWORD id : search->processIds)
        ours = ours || id == owner;
    char className[32];
    char title[256];
    // All standard dialogs share this class name, so the caption must match as well.
    if (ours && GetClassNameA(window, className, sizeof className) && std::strcmp(className, "#32770") == 0
        && GetWindowTextA(window, title, sizeof title) >= 0 && std::strcmp(title, search->caption) == 0) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

// The program and everything it started.
static std::vector<DWORD> JobProcessIds(const StartedProgram& program)
{
    // The Windows structure ends in an array of one id; the 63 after it give room for 64 in one
    // query.
    struct {
        JOBOBJECT_BASIC_PROCESS_ID_LIST list;
        ULONG_PTR more[63];
    } ids = {};
    ids.list.NumberOfAssignedProcesses = 64;
    // The program's own id is in the list even if the query fails. Its appearing twice does no
    // harm to MatchBox.
    std::vector<DWORD> result(1, program.process.dwProcessId);
    if (QueryInformationJobObject(program.job, JobObjectBasicProcessIdList, &ids, sizeof ids, NULL)) {
        for (DWORD i = 0; i < ids.list.NumberOfProcessIdsInList; ++i)
            result.push_back(static_cast<DWORD>(ids.list.ProcessIdList[i]));
    }
    return result;
}

bool WaitForMessageBox(const StartedProgram& program, const char* caption, MessageBoxView* box,
                       DWORD timeoutMs, DWORD pollMs)
{
    // The ids are fetched anew each round because children may have started since. The look comes
    // before the timeout test, so even timeoutMs 0 gets one. pollMs must be above zero, or a
    // nonzero timeout is never reached.
    for (DWORD waited = 0;; waited += pollMs) {
        BoxSearch search = {JobProcessIds(program), caption, NULL};
        EnumWindows(MatchBox, reinterpret_cast<LPARAM>(&search));
        if (search.found) {
            *box = ReadMessageBox(search.found);
            return true;
        }
        if (JobProcessesActive(program) == 0 || waited >= timeoutMs)
            return false;
        Sleep(pollMs);
    }
}

MessageBoxView ReadMessageBox(HWND window)
{
    MessageBoxView box;
    box.window = window;
    char text[2048] = {};
    GetDlgItemTextA(window, 0xFFFF, text, sizeof text);
    box.text = text;
    box.hasOk = GetDlgItem(window, IDOK) != NULL;
    box.hasCancel = GetDlgItem(window, IDCANCEL) != NULL;
    box.hasYes = GetDlgItem(window, IDYES) != NULL;
    box.hasNo = GetDlgItem(window, IDNO) != NULL;
    HWND icon = GetDlgItem(window, 0x440);
    // The control alone is not enough: it must also hold an icon.
    box.hasIcon = icon != NULL && SendMessageA(icon, STM_GETICON, 0, 0) != 0;
    box.owner = GetWindow(window, GW_OWNER);
    return box;
}

void PressButton(const MessageBoxView& box, int buttonId)
{
    // SendMessageA returns only after the box's own thread has handled the click.
    SendMessageA(GetDlgItem(box.window, buttonId), BM_CLICK, 0, 0);
}

std::string CaptureOutput(const std::string& application, const std::string& commandLine)
{
    // A file, not a pipe: helpers that the program leaves behind could hold a
    // pipe's write end open, and the read would never end.
    char folder[MAX_PATH], path[MAX_PATH];
    GetTempPathA(sizeof folder, folder);
    // With 0 as its number this call picks an unused name and creates the file, which the open
    // below then overwrites.
    GetTempFileNameA(folder, "out", 0, path);
    // The handle must be inheritable, and CreateProcessA must be told to inherit, for the child to
    // write through it.
    SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, NULL, TRUE};
    HANDLE output = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                                CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY, NULL);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = output;
    startup.hStdError = output;
    PROCESS_INFORMATION process;
    std::vector<char> line(commandLine.begin(), commandLine.end());
    line.push_back('\0');
    if (CreateProcessA(application.c_str(), line.data(), NULL, NULL, TRUE, CREATE_NO_WINDOW, NULL, NULL, &startup,
                       &process)) {
        // After 20 seconds the wait ends without stopping the program, and what was written so far
        // is returned.
        WaitForSingleObject(process.hProcess, 20000);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    CloseHandle(output);
    std::string text;
    // Write sharing is needed here because a helper left behind may still hold the inherited write
    // handle.
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING, 0, NULL);
    if (file != INVALID_HANDLE_VALUE) {
        char buffer[4096];
        DWORD read;
        while (ReadFile(file, buffer, sizeof buffer, &read, NULL) && read > 0)
            text.append(buffer, read);
        CloseHandle(file);
    }
    DeleteFileA(path);
    return text;
}

std::string SystemProgramPath(const char* fileName)
{
    char folder[MAX_PATH];
    UINT length = GetSystemDirectoryA(folder, sizeof folder);
    // The system folder comes without a trailing backslash, unlike the folder cut out in
    // ProgramPath.
    return std::string(folder, length) + "\\" + fileName;
}
