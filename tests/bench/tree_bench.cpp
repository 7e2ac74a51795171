// Times folder tree deletions inside the test prefix. Prints microseconds.
//   tree_bench tree PATH      DeleteFolderTree in-process
//   tree_bench floor PATH     DeleteFileA/RemoveDirectoryA over a list made beforehand (untimed)
//   tree_bench command LINE   a command line, from CreateProcessA until it ends
//   tree_bench remover PATH   remover.exe: from the click on Yes until the closing box shows
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "harness.h"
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
    std::string path;
    bool folder;
};

// Children before their folder, as a deletion must go.
static void CollectPostOrder(const std::string& folder, std::vector<Entry>* entries)
{
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &entry);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            std::string name = entry.cFileName;
            if (name == "." || name == "..")
                continue;
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                CollectPostOrder(folder + "\\" + name, entries);
            else
                entries->push_back({folder + "\\" + name, false});
        } while (FindNextFileA(search, &entry));
        FindClose(search);
    }
    entries->push_back({folder, true});
}

static int TimeRemover(const std::string& folder)
{
    std::string remover = ProgramPath("remover.exe");
    StartedProgram program = StartProgram(remover, "\"" + remover + "\" " + folder);
    MessageBoxView box;
    if (!WaitForMessageBox(program, "Quorvane", &box, 60000)) {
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
        if (!WaitForMessageBox(program, "Quorvane", &closing, 3600000, 25)) {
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

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    std::string mode = argv[1], target = argv[2];
    if (mode == "remover")
        return TimeRemover(target);

    std::vector<Entry> entries;
    if (mode == "floor")
        CollectPostOrder(target, &entries);
    LONGLONG start = Now();
    if (mode == "tree") {
        if (!DeleteFolderTree(target.c_str()))
            return 1;
    } else if (mode == "floor") {
        for (const Entry& entry : entries) {
            if (entry.folder ? !RemoveDirectoryA(entry.path.c_str()) : !DeleteFileA(entry.path.c_str()))
                return 1;
        }
    } else if (mode == "command") {
        StartedProgram program = StartProgram(SystemProgramPath("cmd.exe"), target);
        if (WaitForExit(program, 3600000) != 0)
            return 1;
        CloseProgram(&program);
    } else {
        return 2;
    }
    std::printf("%.0f\n", Microseconds(Now() - start));
    return 0;
}
