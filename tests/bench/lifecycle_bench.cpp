// Times each step of the product's whole life, ROUNDS times in one run: the
// setup installing silently (from its start to its end), a start from the
// Start-menu shortcut through the shell (until the stand-in javaw.exe runs),
// and the uninstall through Add/Remove Programs (from the uninstaller's start
// to its end, each box answered as soon as it shows). Prints one
// "step,milliseconds" line a step and round.
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "harness.h"
#include "product.h"
#include "product_life.h"

// Prepares a scratch folder and the environment once, then takes the product through its whole
// life in each round, so a round starts from what the previous one left. A single start counter is
// read again before each step and turned into milliseconds once the step's end is seen. The
// programs started inherit the changed environment. A failed step ends the process at once through
// Fail, without the wiping that closes main.
static double Milliseconds(const LARGE_INTEGER& start)
{
    LARGE_INTEGER end, frequency;
    QueryPerformanceCounter(&end);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(end.QuadPart - start.QuadPart) * 1e3 / static_cast<double>(frequency.QuadPart);
}

static void Fail(const char* what)
{
    std::fprintf(stderr, "lifecycle_bench: %s\n", what);
    std::exit(1);
}

int main(int argc, char** argv)
{
    int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
    const std::wstring scratch = FreshScratchFolder(L"bench-life");
    const std::wstring picked = scratch + L"\\My Apps", folder = picked + L"\\" PRODUCT_NAME;
    const std::wstring setup = ProgramPath(L"quorvane-setup.exe"), record = scratch + L"\\record";
    MakeFolder(scratch + L"\\java");
    if (!CopyFileW(ProgramPath(L"probe.exe").c_str(), (scratch + L"\\java\\javaw.exe").c_str(), FALSE))
        Fail("no probe to stand in for javaw.exe");
    SavedVariable path(L"PATH");
    SetEnvironmentVariableW(L"PATH", (scratch + L"\\java;" + path.value()).c_str());
    // NULL removes the variable, so no class path of the caller's reaches the programs started
    // below.
    SetEnvironmentVariableW(L"classpath", NULL);
    SetEnvironmentVariableW(L"QUORVANE_PROBE_RECORD", record.c_str());
    const std::wstring uninstaller = SystemProgramPath(L"uninstaller.exe");

    for (int round = 0; round < rounds; ++round) {
        LARGE_INTEGER start;
        QueryPerformanceCounter(&start);
        StartedProgram install = StartProgram(setup, L"\"" + setup + L"\" /S /D=" + picked);
        if (!install.started || WaitForExit(install, 60000) != 0)
            Fail("the setup failed");
        std::printf("install,%.1f\n", Milliseconds(start));
        CloseProgram(&install);

        std::wstring link = ProductShortcutPath();
        // A record left from the round before would end the wait below at once and time nothing.
        DeleteFileW(record.c_str());
        SHELLEXECUTEINFOW shell = {};
        shell.cbSize = sizeof shell;
        // With no error box from the shell, a failed start returns here instead of waiting for a
        // click.
        shell.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
        shell.lpFile = link.c_str();
        shell.nShow = SW_SHOWNORMAL;
        QueryPerformanceCounter(&start);
        if (!ShellExecuteExW(&shell))
            Fail("the shortcut did not start");
        if (!WaitUntil(
                20000, [&] { return PathExists(record); }, 1))
            Fail("javaw.exe was not started");
        std::printf("start from the shortcut,%.1f\n", Milliseconds(start));

        QueryPerformanceCounter(&start);
        StartedProgram removal = StartProgram(uninstaller, L"uninstaller --remove " PRODUCT_NAME);
        MessageBoxView box;
        // The first box is answered with Yes, the second with OK.
        for (int answered = 0; answered < 2; ++answered) {
            if (!WaitForMessageBox(removal, kProductName, &box, 20000, 1))
                Fail("no box from the remover");
            PressButton(box, answered == 0 ? IDYES : IDOK);
            // The answered box must be gone before the next search, which could otherwise find it
            // again and press OK on it.
            WaitUntil(
                20000, [&] { return !IsWindow(box.window); }, 1);
        }
        if (WaitForExit(removal, 60000) != 0)
            Fail("the uninstall failed");
        std::printf("uninstall,%.1f\n", Milliseconds(start));
        // Processes the uninstaller started may outlive it; they are waited for outside the
        // measured time, before the files are checked.
        WaitForJobToEmpty(removal, 20000);
        CloseProgram(&removal);
        std::fflush(stdout);
        if (PathExists(link) || PathExists(folder + L"\\starter.exe"))
            Fail("the uninstall left the product");
        WipeTree(folder);
    }
    WipeTree(scratch);
    return 0;
}
