// The remover's runs, boxes and install folders, as remover_fixture.h says.
#include "remover_fixture.h"
#include "product.h"

namespace {

// Starts the program under test, answers or merely watches its boxes, and compares what they
// showed; it also builds the folders and canary files that a removal is checked against. The
// RunAnswering overload that takes a script does the work of the answered runs: the other overload
// and RunConfirmed only fill a BoxScript for it, while RunWatched answers nothing. A run comes
// back as a BoxedRun, which the box expectations then examine. MakeRefusalSite has to come before
// ExpectRefusalSiteWhole, which checks the paths stored by it.
const size_t kMostBoxes = 5;
const DWORD kBoxTimeoutMs = 60000;
const DWORD kEndTimeoutMs = 20000;

// Looked at every 10 ms until the first sighting, for watchMs at most, and
// after the program ended for as long as a process it started still runs
// (one may still show a window); one last look once none does. A window of
// the run can only belong to one of its processes: once the job holds none,
// nothing of the run can show one any more.
std::vector<std::wstring> WatchForWindows(const StartedProgram& program, DWORD watchMs)
{
    std::vector<std::wstring> seen;
    WaitUntil(watchMs, [&] {
        // The end is read before the windows are listed, so the last listing is made after the
        // end; the other way round, a window shown between the two would be missed.
        bool ended = HasEnded(program);
        seen = VisibleWindowsOf(program);
        return !seen.empty() || ended;
    });
    return seen;
}

}  // namespace

BoxedRun RunAnswering(const std::wstring& application, const std::wstring& line, const BoxScript& script)
{
    BoxedRun run;
    StartedProgram program = StartProgram(application, line, script.environment, script.currentDirectory);
    EXPECT_TRUE(program.started) << "error " << program.error;
    if (!program.started)
        return run;
    MessageBoxView box;
    // The count is tested first, so after the fifth box no further wait of up to 60 s begins.
    while (run.boxes.size() < kMostBoxes && WaitForMessageBox(program, kProductName, &box, kBoxTimeoutMs)) {
        EXPECT_TRUE(ReadBoxIcon(&box)) << "the box's process told no icon";
        run.boxes.push_back(box);
        if (script.check)
            script.check(box);
        size_t index = run.boxes.size() - 1;
        // With answers {IDYES}, box 0 gets Yes; index 1 is past the end, so box 1 gets OK if it
        // has that button and No otherwise.
        AnswerBox(box, index < script.answers.size() ? script.answers[index] : (box.hasOk ? IDOK : IDNO));
    }
    run.exitCode = WaitForExit(program, script.waitForEverything ? kBoxTimeoutMs : kEndTimeoutMs);
    if (script.waitForEverything)
        EXPECT_TRUE(WaitForJobToEmpty(program, kBoxTimeoutMs));
    CloseProgram(&program);
    return run;
}

BoxedRun RunAnswering(const std::wstring& application, const std::wstring& line, const std::vector<int>& answers)
{
    BoxScript script;
    script.answers = answers;
    return RunAnswering(application, line, script);
}

BoxedRun RunConfirmed(const std::wstring& application, const std::wstring& line, const wchar_t* currentDirectory)
{
    BoxScript script;
    script.answers = {IDYES, IDOK};
    script.currentDirectory = currentDirectory;
    // Besides expecting the job to empty, this raises the wait for the program's own exit from 20
    // s to 60 s.
    script.waitForEverything = true;
    return RunAnswering(application, line, script);
}

BoxedRun RunWatched(const std::wstring& application, const std::wstring& line, DWORD watchMs,
                    const wchar_t* currentDirectory)
{
    BoxedRun run;
    StartedProgram program = StartProgram(application, line, NULL, currentDirectory);
    EXPECT_TRUE(program.started) << "error " << program.error;
    if (!program.started)
        return run;
    run.otherWindows = WatchForWindows(program, watchMs);
    // Nothing answers a box here, so the program may never end by itself; the wait is bounded and
    // the run is closed either way.
    run.exitCode = WaitForExit(program, kEndTimeoutMs);
    CloseProgram(&program);
    return run;
}

std::string Joined(const std::vector<std::wstring>& lines)
{
    std::string text;
    for (const std::wstring& line : lines)
        text += Utf8(line) + "\n";
    return text;
}

void ExpectUseControlPanelBox(const MessageBoxView& box)
{
    EXPECT_TRUE(BoxIs(box, {kUseControlPanel, kProductName, {IDOK}, BOX_ICON_NONE}));
}

void ExpectConfirmationBox(const MessageBoxView& box)
{
    EXPECT_TRUE(BoxIs(box, {kConfirm, kProductName, {IDYES, IDNO}, BOX_ICON_QUESTION}));
}

void ExpectLastBox(const BoxedRun& run, const std::wstring& text, BoxIcon icon)
{
    EXPECT_EQ(run.exitCode, 0u);
    // An ASSERT leaves the function here, because the lines below index boxes 0 and 1. The exit
    // code comes earlier so that it is reported even when the number of boxes is wrong.
    ASSERT_EQ(run.boxes.size(), 2u);
    ExpectConfirmationBox(run.boxes[0]);
    EXPECT_TRUE(BoxIs(run.boxes[1], {text, kProductName, {IDOK}, icon}));
}

void ExpectClosing(const BoxedRun& run, const std::wstring& folder)
{
    ExpectLastBox(run, kClosingPrefix + folder, BOX_ICON_NONE);
}

void ExpectFolderKept(const BoxedRun& run, const std::wstring& folder)
{
    ExpectLastBox(run, kKeptPrefix + folder, BOX_ICON_WARNING);
}

std::vector<std::wstring> InstallTreeFiles(const std::wstring& path)
{
    return {path + L"\\app.jar", path + L"\\lib\\util.jar", path + L"\\lib\\ext\\more.jar"};
}

std::wstring MakeInstallFolder(const std::wstring& path)
{
    EXPECT_TRUE(MakeFolder(path + L"\\lib\\ext")) << Utf8(path);
    for (const std::wstring& file : InstallTreeFiles(path))
        EXPECT_TRUE(WriteTextFile(file, "jar")) << Utf8(file);
    return path;
}

bool HoldsInstallTree(const std::wstring& folder)
{
    for (const std::wstring& file : InstallTreeFiles(folder)) {
        if (!PathExists(file))
            return false;
    }
    return true;
}

void PlaceCanary(const std::wstring& folder, std::wstring* canary)
{
    ASSERT_TRUE(PathExists(folder)) << Utf8(folder);
    // Checked before the write, so that no file is put through a link into a folder outside the
    // prefix.
    ASSERT_FALSE(IsLink(folder)) << "a link out of the prefix: " << Utf8(folder);
    *canary = folder + L"\\quorvane-canary.txt";
    ASSERT_TRUE(WriteTextFile(*canary, "must survive")) << Utf8(*canary);
    ASSERT_TRUE(PathExists(*canary)) << Utf8(*canary);
}

void PlaceProgramFilesCanary(std::wstring* programFiles, std::wstring* canary)
{
    *programFiles = Variable(L"ProgramFiles");
    // A bare root such as "C:\" has 3 characters, so an unset variable or a drive root stops the
    // test before a canary is placed.
    ASSERT_GT(programFiles->size(), 3u);
    PlaceCanary(*programFiles, canary);
}

void MakeRefusalSite(const std::wstring& scratch, RefusalSite* site)
{
    site->install = MakeInstallFolder(scratch + L"\\" PRODUCT_NAME);
    ASSERT_TRUE(HoldsInstallTree(site->install));
    site->canary = scratch + L"\\canary.txt";
    ASSERT_TRUE(WriteTextFile(site->canary, "must survive"));
    ASSERT_TRUE(PathExists(site->canary));
    PlaceProgramFilesCanary(&site->programFiles, &site->systemCanary);
}

void ExpectRefusalSiteWhole(const RefusalSite& site)
{
    EXPECT_TRUE(PathExists(site.install + L"\\lib\\ext\\more.jar"));
    EXPECT_TRUE(PathExists(site.canary));
    EXPECT_TRUE(PathExists(site.systemCanary));
}
