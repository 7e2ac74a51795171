// Times folder tree deletions inside the test prefix. Prints microseconds.
//   tree_bench METHOD PATH [METHOD PATH ...]
//                             methods of tree_methods.cpp (walk, paths, floor, ...) in-process,
//                             one after the other, each on its own tree; first, untimed, each
//                             method on a small tree of its own (PATH-warm-up), then the lists
//                             the methods need. One "METHOD,microseconds" line each,
//                             "METHOD,failed" for one that left its tree
//   tree_bench command LINE   a command line, from CreateProcessW until it ends
//   tree_bench remover PATH   remover.exe: from the click on Yes until the closing box shows
// PATH is a plain path below a drive.
#include <windows.h>

#include <cstdio>
#include <string>

#include "harness.h"
#include "product.h"
#include "tree_methods.h"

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

static int TimeRemover(const std::wstring& folder)
{
    std::wstring remover = ProgramPath(L"remover.exe");
    StartedProgram program = StartProgram(remover, L"\"" + remover + L"\" " + folder);
    MessageBoxView box;
    if (!WaitForMessageBox(program, kProductName, &box, 60000)) {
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
        if (!WaitForMessageBox(program, kProductName, &closing, 3600000, 25)) {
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

// A small tree beside the measured ones, for each method to run on first:
// whatever a process pays once (the first open relative to a handle, the
// walk record's pages) is paid before the clock runs, by every method alike.
static bool WarmUp(const TreeMethod& method, const std::wstring& measured)
{
    std::wstring root = measured + L"-warm-up";
    std::wstring extended = L"\\\\?\\" + root;
    if (!CreateDirectoryW(extended.c_str(), NULL) || !CreateDirectoryW((extended + L"\\sub").c_str(), NULL))
        return false;
    for (const wchar_t* name : {L"\\a", L"\\b", L"\\sub\\c"}) {
        HANDLE file = CreateFileW((extended + name).c_str(), GENERIC_WRITE, 0, NULL, CREATE_NEW, 0, NULL);
        if (file == INVALID_HANDLE_VALUE)
            return false;
        CloseHandle(file);
    }
    static TreeList list;
    return (!method.listed || ListTree(root, &list)) && method.run(method, root, list);
}

int wmain(int argc, wchar_t** argv)
{
    if (argc < 3)
        return 2;
    std::wstring mode = argv[1], target = argv[2];
    if (mode == L"remover")
        return TimeRemover(target);
    if (mode == L"command") {
        LONGLONG start = Now();
        StartedProgram program = StartProgram(SystemProgramPath(L"cmd.exe"), target);
        if (WaitForExit(program, 3600000) != 0)
            return 1;
        CloseProgram(&program);
        std::printf("%.0f\n", Microseconds(Now() - start));
        return 0;
    }
    // Methods back to back, each on a tree of its own, so that the machine
    // changes little between them; the lists first, untimed.
    const int count = (argc - 1) / 2;
    if (argc % 2 == 0 || count > 16)
        return 2;
    const TreeMethod* methods[16];
    static TreeList lists[16];
    for (int index = 0; index < count; ++index) {
        methods[index] = FindTreeMethod(argv[1 + 2 * index]);
        if (methods[index] == NULL)
            return 2;
        if (!WarmUp(*methods[index], argv[2 + 2 * index]))
            return 1;
    }
    for (int index = 0; index < count; ++index) {
        if (methods[index]->listed && !ListTree(argv[2 + 2 * index], &lists[index]))
            return 1;
    }
    for (int index = 0; index < count; ++index) {
        LONGLONG start = Now();
        bool gone = methods[index]->run(*methods[index], argv[2 + 2 * index], lists[index]);
        double micros = Microseconds(Now() - start);
        if (gone)
            std::printf("%ls,%.0f\n", argv[1 + 2 * index], micros);
        else
            std::printf("%ls,failed\n", argv[1 + 2 * index]);
    }
    return 0;
}
