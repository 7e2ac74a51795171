// Times folder tree deletions inside the test prefix. Prints microseconds.
//   tree_bench tree PATH      DeleteFolderTree in-process, through handles
//   tree_bench paths PATH     the walk it replaced, through paths
//   tree_bench floor PATH     DeleteFileW/RemoveDirectoryW over a list made beforehand (untimed)
//   tree_bench command LINE   a command line, from CreateProcessW until it ends
//   tree_bench remover PATH   remover.exe: from the click on Yes until the closing box shows
// PATH is a plain path below a drive; the walks take it in extended-length form.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "harness.h"
#include "path_walk.h"
#include "tree.h"

static LONGLONG Now()
{
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    return counter.QuadPart;
}

static double Microseconds(LONGLONG ticks)
{
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(ticks) * 1e6 / static_cast<double>(frequency.QuadPart);
}

struct Entry {
    std::wstring path;
    bool folder;
};

// Children before their folder, as a deletion must go.
static void CollectPostOrder(const std::wstring& folder, std::vector<Entry>* entries)
{
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &entry);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            std::wstring name = entry.cFileName;
            if (name == L"." || name == L"..")
                continue;
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                CollectPostOrder(folder + L"\\" + name, entries);
            else
                entries->push_back({folder + L"\\" + name, false});
        } while (FindNextFileW(search, &entry));
        FindClose(search);
    }
    entries->push_back({folder, true});
}

static int TimeRemover(const std::wstring& folder)
{
    std::wstring remover = ProgramPath(L"remover.exe");
    StartedProgram program = StartProgram(remover, L"\"" + remover + L"\" " + folder);
    MessageBoxView box;
    if (!WaitForMessageBox(program, L"Quorvane", &box, 60000)) {
        std::fprintf(stderr, "no confirmation box\n");
        return 1;
    }
    LONGLONG start = Now();
    PressButton(box, IDYES);
    while (IsWindow(box.window))
        Sleep(0);
    MessageBoxView closing;
    // Looked for every 25 ms, so that the looking costs the walk little.
    for (;;) {
        if (!WaitForMessageBox(program, L"Quorvane", &closing, 3600000, 25)) {
            std::fprintf(stderr, "no closing box\n");
            return 1;
        }
        if (closing.window != box.window)
            break;
    }
    LONGLONG end = Now();
    PressButton(closing, IDOK);
    WaitForExit(program, 20000);
    CloseProgram(&program);
    std::printf("%.0f\n", Microseconds(end - start));
    return 0;
}

int wmain(int argc, wchar_t** argv)
{
    if (argc != 3)
        return 2;
    std::wstring mode = argv[1], target = argv[2];
    if (mode == L"remover")
        return TimeRemover(target);

    std::vector<Entry> entries;
    std::wstring extended = L"\\\\?\\" + target;
    if (mode == L"floor")
        CollectPostOrder(extended, &entries);
    LONGLONG start = Now();
    if (mode == L"tree") {
        HANDLE folder = CreateFileW(extended.c_str(), DELETE | FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, NULL);
        int gone = folder != INVALID_HANDLE_VALUE && DeleteFolderTreeFrom(folder);
        CloseHandle(folder);
        if (!gone)
            return 1;
    } else if (mode == L"paths") {
        if (!DeleteFolderTreeByPathAt(extended.c_str()))
            return 1;
    } else if (mode == L"floor") {
        for (const Entry& entry : entries) {
            if (entry.folder ? !RemoveDirectoryW(entry.path.c_str()) : !DeleteFileW(entry.path.c_str()))
                return 1;
        }
    } else if (mode == L"command") {
        StartedProgram program = StartProgram(SystemProgramPath(L"cmd.exe"), target);
        if (WaitForExit(program, 3600000) != 0)
            return 1;
        CloseProgram(&program);
    } else {
        return 2;
    }
    std::printf("%.0f\n", Microseconds(Now() - start));
    return 0;
}
