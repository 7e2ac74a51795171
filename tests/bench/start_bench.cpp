// Times starting a program that does nothing, from CreateProcessW until it
// runs: directly, through a launcher with no work of its own, through the
// starter (with a previous class path of 100 and of 10,000 units), and through
// cmd setting the class path itself. Prints one "way,microseconds" line a
// start, ROUNDS rounds of each.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "harness.h"

static double Microseconds(LONGLONG ticks)
{
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(ticks) * 1e6 / static_cast<double>(frequency.QuadPart);
}

static double TimeStart(const std::wstring& application, const std::wstring& line, HANDLE running)
{
    ResetEvent(running);
    LARGE_INTEGER start, end;
    QueryPerformanceCounter(&start);
    StartedProgram program = StartProgram(application, line);
    if (!program.started || WaitForSingleObject(running, 20000) != WAIT_OBJECT_0)
        std::exit(1);
    QueryPerformanceCounter(&end);
    WaitForJobToEmpty(program, 20000);
    CloseProgram(&program);
    return Microseconds(end.QuadPart - start.QuadPart);
}

int main(int argc, char** argv)
{
    int rounds = argc > 1 ? std::atoi(argv[1]) : 20;
    HANDLE running = CreateEventW(NULL, TRUE, FALSE, L"QuorvaneBenchRunning");
    SetEnvironmentVariableW(L"QUORVANE_BENCH_EVENT", L"QuorvaneBenchRunning");
    std::wstring noop = ProgramPath(L"noop.exe");
    std::wstring starter = ProgramPath(L"starter.exe");
    std::wstring launcher = ProgramPath(L"launcher.exe");
    std::wstring cmd = SystemProgramPath(L"cmd.exe");
    std::wstring entries = L"C:\\Program Files\\Quorvane\\lib\\app.jar;C:\\Program Files\\Quorvane\\lib\\util.jar";
    // Previous class paths of 100 and of 10,000 units.
    std::wstring shortPrevious = L"C:\\old\\" + std::wstring(100 - 11, L'b') + L".jar";
    std::wstring longPrevious = L"C:\\old\\" + std::wstring(10000 - 11, L'b') + L".jar";
    // One round unmeasured, so that every program's file is in the cache.
    for (int round = -1; round < rounds; ++round) {
        SetEnvironmentVariableW(L"classpath", shortPrevious.c_str());
        double direct = TimeStart(noop, noop, running);
        double launched = TimeStart(launcher, L"\"" + launcher + L"\" " + noop, running);
        double started = TimeStart(starter, L"\"" + starter + L"\" " + entries + L"~" + noop, running);
        double shell = TimeStart(cmd, L"cmd /c \"set classpath=" + entries + L";%classpath%&& " + noop + L"\"", running);
        SetEnvironmentVariableW(L"classpath", longPrevious.c_str());
        double launchedLong = TimeStart(launcher, L"\"" + launcher + L"\" " + noop, running);
        double startedLong = TimeStart(starter, L"\"" + starter + L"\" " + entries + L"~" + noop, running);
        if (round >= 0)
            std::printf("direct,%.0f\nlauncher,%.0f\nstarter,%.0f\ncmd,%.0f\nlauncher-10000,%.0f\nstarter-10000,%.0f\n",
                        direct, launched, started, shell, launchedLong, startedLong);
    }
    return 0;
}
