// The remover's fixed cost, what a run pays whatever the product's size:
//   fixed_cost_bench time ROUNDS   times, interleaved in every round, "/S" on a
//                                  10-file product with its shortcut straight in
//                                  Programs ("one"), the same with shortcuts in 3
//                                  Programs subfolders of its own ("three"), and
//                                  "/S" alone ("alone": the process and nothing
//                                  else); prints "method,milliseconds" lines
//   fixed_cost_bench count         runs the first two once in-process with every
//                                  call recorded; prints "method,enumerations,opens,paths":
//                                  known-folder listings, CreateFileW opens, distinct paths
//   fixed_cost_bench set | list    what the protected set holds here, by rule (list: every folder)
// The products are made in the user's Programs folder of the prefix, which is no link out of it.
#include <windows.h>
#include <shlobj.h>

#include <cstdio>
#include <cstdlib>
#include <cwctype>
#include <set>
#include <string>
#include <vector>

#include "harness.h"
#include "product.h"
#include "product_life.h"
#include "sequence_recorder_state.h"
#include "system_folders.h"

static void Fail(const char* what)
{
    std::fprintf(stderr, "fixed_cost_bench: %s\n", what);
    std::exit(1);
}

static double Milliseconds(const LARGE_INTEGER& start)
{
    LARGE_INTEGER end, frequency;
    QueryPerformanceCounter(&end);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(end.QuadPart - start.QuadPart) * 1e3 / static_cast<double>(frequency.QuadPart);
}

// A 10-file product and its shortcuts: straight in Programs, or one in each
// of subfolders subfolders of its own. Returns the install folder.
static std::wstring MakeProduct(const std::wstring& scratch, const std::wstring& name, int subfolders)
{
    std::wstring folder = scratch + L"\\" + name;
    if (!MakeFolder(folder + L"\\lib"))
        Fail("the product's folder could not be made");
    for (int i = 0; i < 10; ++i) {
        std::wstring file = folder + (i < 5 ? L"\\lib\\f" : L"\\f") + std::to_wstring(i) + L".jar";
        if (!WriteTextFile(file, "jar"))
            Fail("a product file could not be written");
    }
    std::wstring programs = ShellFolder(CSIDL_PROGRAMS);
    if (programs.empty() || IsLink(programs))
        Fail("the user's Programs folder is missing or a link out of the prefix");
    for (int i = 0; i < (subfolders == 0 ? 1 : subfolders); ++i) {
        std::wstring where = subfolders == 0 ? programs : programs + L"\\" + name + L" " + std::to_wstring(i);
        if (!MakeFolder(where) || !MakeShortcut(where + L"\\" + name + L".lnk", folder + L"\\lib\\f0.jar"))
            Fail("a shortcut could not be made");
    }
    return folder;
}

static double TimeRemover(const std::wstring& tail)
{
    std::wstring remover = ProgramPath(L"remover.exe");
    LARGE_INTEGER start;
    QueryPerformanceCounter(&start);
    StartedProgram run = StartProgram(remover, L"\"" + remover + L"\" /S" + tail);
    if (!run.started)
        Fail("the remover did not start");
    DWORD code = WaitForExit(run, 60000);
    double ms = Milliseconds(start);
    CloseProgram(&run);
    // 0: the tree went; 1: no folder named, as "/S" alone says.
    if (code != (tail.empty() ? 1u : 0u))
        Fail("the remover ended with an unexpected code");
    return ms;
}

static void TimeRounds(int rounds)
{
    const std::wstring scratch = FreshScratchFolder(L"bench-fixed-cost");
    const wchar_t* methods[] = {L"one", L"three", L"alone"};
    for (int round = 0; round < rounds; ++round) {
        for (int turn = 0; turn < 3; ++turn) {
            int method = (round + turn) % 3;
            std::wstring name = L"" PRODUCT_NAME "Bench" + std::to_wstring(round) + methods[method];
            std::wstring tail = method == 2 ? L"" : L" " + MakeProduct(scratch, name, method == 0 ? 0 : 3);
            std::printf("%ls,%.2f\n", methods[method], TimeRemover(tail));
            std::fflush(stdout);
        }
    }
}

static void CountOnce(const wchar_t* method, int subfolders)
{
    const std::wstring scratch = FreshScratchFolder(L"bench-fixed-count");
    std::wstring folder = MakeProduct(scratch, L"" PRODUCT_NAME "Count", subfolders);
    KnownFolderEnumerations() = 0;
    OpensByPath().clear();
    RecordedCalls().clear();
    std::wstring tail = L"/S " + folder;
    std::vector<wchar_t> argument(tail.begin(), tail.end());
    argument.push_back(0);
    if (RecordedRemoverMain(GetModuleHandleW(NULL), NULL, argument.data(), SW_SHOWNORMAL) != 0)
        Fail("the counted remover did not take the tree");
    int opens = 0;
    std::set<std::wstring> paths;
    for (const auto& opened : OpensByPath()) {
        std::wstring folded = opened.first;
        for (wchar_t& unit : folded)
            unit = static_cast<wchar_t>(towupper(unit));
        opens += opened.second;
        paths.insert(folded);
    }
    std::printf("%ls,%d,%d,%u\n", method, KnownFolderEnumerations(), opens, static_cast<unsigned>(paths.size()));
}

// What the protected set holds here, by rule: "whole,in use,both,folders,units".
static void DescribeSet(bool list)
{
    static ProtectedSet set;
    if (!GatherProtectedFolders(&set))
        Fail("the protected set could not be made");
    int counts[4] = {};
    for (int i = 0; i < set.count; ++i) {
        ++counts[set.folders[i].rules];
        if (list)
            std::printf("%d %ls\n", set.folders[i].rules, set.folders[i].named);
    }
    std::printf("set,%d,%d,%d,%d,%u\n", counts[RULE_WHOLE], counts[RULE_IN_USE], counts[RULE_WHOLE | RULE_IN_USE],
                set.count, static_cast<unsigned>(set.used));
}

int main(int argc, char** argv)
{
    if (argc > 1 && (std::string(argv[1]) == "set" || std::string(argv[1]) == "list")) {
        DescribeSet(std::string(argv[1]) == "list");
        return 0;
    }
    if (argc > 1 && std::string(argv[1]) == "count") {
        CountOnce(L"one", 0);
        CountOnce(L"three", 3);
        return 0;
    }
    TimeRounds(argc > 2 ? std::atoi(argv[2]) : 9);
    return 0;
}
