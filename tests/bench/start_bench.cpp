// Times starting a program that does nothing, from CreateProcessA until it
// runs: directly, through a launcher with no work of its own, through the
// starter, and through cmd setting the class path itself. Prints one "way,microseconds" line a start, ROUNDS rounds of each.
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

static double TimeStart(const std::string& application, const std::string& line, HANDLE running)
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
    HANDLE running = CreateEventA(NULL, TRUE, FALSE, "QuorvaneBenchRunning");
    SetEnvironmentVariableA("QUORVANE_BENCH_EVENT", "QuorvaneBenchRunning");
    SetEnvironmentVariableA("classpath", "C:\\old\\base.jar");
    std::string noop = ProgramPath("noop.exe");
    std::string starter = ProgramPath("starter.exe");
    std::string launcher = ProgramPath("launcher.exe");
    std::string cmd = SystemProgramPath("cmd.exe");
    std::string entries = "C:\\Program Files\\Quorvane\\lib\\app.jar;C:\\Program Files\\Quorvane\\lib\\util.jar";
    // One round unmeasured, so that every program's file is in the cache.
    for (int round = -1; round < rounds; ++round) {
        double direct = TimeStart(noop, noop, running);
        double launched = TimeStart(launcher, "\"" + launcher + "\" " + noop, running);
        double started = TimeStart(starter, "\"" + starter + "\" " + entries + "~" + noop, running);
        double shell = TimeStart(cmd, "cmd /c \"set classpath=" + entries + ";%classpath%&& " + noop + "\"", running);
        if (round >= 0)
            std::printf("direct,%.0f\nlauncher,%.0f\nstarter,%.0f\ncmd,%.0f\n", direct, launched, started, shell);
    }
    return 0;
}
