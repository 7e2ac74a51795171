// Times starting a program that does nothing, from CreateProcessW until it
// runs: directly, through a launcher with no work of its own, through the
// starter (with a previous class path of 100 and of 10,000 units), and through
// cmd setting the class path itself. start_bench ROUNDS [FIRST] prints one
// "round,way,microseconds" line a start, for rounds FIRST to FIRST+ROUNDS-1;
// each round starts every way once, in an order that turns by one each round.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "harness.h"
#include "product.h"

namespace {

double Microseconds(LONGLONG ticks)
{
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(ticks) * 1e6 / static_cast<double>(frequency.QuadPart);
}

double TimeStart(const std::wstring& application, const std::wstring& line, HANDLE running)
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

struct Way {
    const char* name;
    std::wstring application, line;
    const std::wstring* previous;  // the class path it finds
};

}  // namespace

int main(int argc, char** argv)
{
    int rounds = argc > 1 ? std::atoi(argv[1]) : 20;
    int first = argc > 2 ? std::atoi(argv[2]) : 0;
    HANDLE running = CreateEventW(NULL, TRUE, FALSE, L"" PRODUCT_NAME "BenchRunning");
    SetEnvironmentVariableW(L"QUORVANE_BENCH_EVENT", L"" PRODUCT_NAME "BenchRunning");
    std::wstring noop = ProgramPath(L"noop.exe");
    std::wstring starter = ProgramPath(L"starter.exe");
    std::wstring launcher = ProgramPath(L"launcher.exe");
    std::wstring cmd = SystemProgramPath(L"cmd.exe");
    std::wstring entries =
        L"C:\\Program Files\\" PRODUCT_NAME "\\lib\\app.jar;C:\\Program Files\\" PRODUCT_NAME "\\lib\\util.jar";
    // Previous class paths of 100 and of 10,000 units.
    const std::wstring shortPrevious = L"C:\\old\\" + std::wstring(100 - 11, L'b') + L".jar";
    const std::wstring longPrevious = L"C:\\old\\" + std::wstring(10000 - 11, L'b') + L".jar";
    const Way ways[] = {
        {"direct", noop, noop, &shortPrevious},
        {"launcher", launcher, L"\"" + launcher + L"\" " + noop, &shortPrevious},
        {"starter", starter, L"\"" + starter + L"\" " + entries + L"~" + noop, &shortPrevious},
        {"cmd", cmd, L"cmd /c \"set classpath=" + entries + L";%classpath%&& " + noop + L"\"", &shortPrevious},
        {"launcher-10000", launcher, L"\"" + launcher + L"\" " + noop, &longPrevious},
        {"starter-10000", starter, L"\"" + starter + L"\" " + entries + L"~" + noop, &longPrevious},
    };
    const int count = sizeof ways / sizeof ways[0];
    // One round unmeasured, so that every program's file is in the cache.
    for (int round = -1; round < rounds; ++round) {
        for (int step = 0; step < count; ++step) {
            const Way& way = ways[(step + first + (round < 0 ? 0 : round)) % count];
            SetEnvironmentVariableW(L"classpath", way.previous->c_str());
            double micros = TimeStart(way.application, way.line, running);
            if (round >= 0)
                std::printf("%d,%s,%.0f\n", first + round, way.name, micros);
        }
        std::fflush(stdout);
    }
    return 0;
}
