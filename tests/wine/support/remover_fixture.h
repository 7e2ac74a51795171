// The remover as every test of the real program runs it: started with an
// exact command line in a job of its own, each of its boxes read whole (text,
// caption, buttons, icon) and answered from a script, its end waited for; the
// install folder a removal can take whole; and the one way to expect its boxes.
#pragma once

#include <windows.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "box_check.h"
#include "harness.h"
#include "remover_texts.h"

// Called with each box, read whole, before it is answered.
typedef std::function<void(const MessageBoxView&)> BoxCheck;

// How a run is answered: each box in turn from answers, past their end OK
// where the box has it, otherwise No.
struct BoxScript {
    std::vector<int> answers;
    const wchar_t* currentDirectory = NULL;
    const std::wstring* environment = NULL;  // NULL: the test's own
    BoxCheck check;
    // Also wait until everything the program started has ended: for a
    // program that starts the remover (Wine's uninstaller).
    bool waitForEverything = false;
};

// What one run showed: each box as it was before it was answered, any other
// window a watched run showed, and the exit code (STILL_ACTIVE: no end).
struct BoxedRun {
    std::vector<MessageBoxView> boxes;
    std::vector<std::wstring> otherWindows;
    DWORD exitCode = STILL_ACTIVE;
};

// Starts application with this exact line and answers every box captioned
// with the product's name that it or anything it started shows (at most
// five), then waits for its end.
BoxedRun RunAnswering(const std::wstring& application, const std::wstring& line, const BoxScript& script);
BoxedRun RunAnswering(const std::wstring& application, const std::wstring& line, const std::vector<int>& answers);
// Yes, then OK, and the end of everything the run started.
BoxedRun RunConfirmed(const std::wstring& application, const std::wstring& line,
                      const wchar_t* currentDirectory = NULL);
// Starts application with this exact line and only watches it, for watchMs
// at most and no longer than it or a process it started runs: every visible
// window they show is noted ("class "title""), none is answered, and whatever
// still runs is ended afterwards.
BoxedRun RunWatched(const std::wstring& application, const std::wstring& line, DWORD watchMs,
                    const wchar_t* currentDirectory = NULL);
// The windows a watched run noted, a line each, for a failure's message.
std::string Joined(const std::vector<std::wstring>& lines);

// The remover's boxes, compared whole.
void ExpectUseControlPanelBox(const MessageBoxView& box);
void ExpectConfirmationBox(const MessageBoxView& box);
// A confirmed run: exit code 0, the confirmation, then one last box with
// this text and OK alone: no icon for the closing box, the warning for a
// folder that was kept.
void ExpectLastBox(const BoxedRun& run, const std::wstring& text, BoxIcon icon);
void ExpectClosing(const BoxedRun& run, const std::wstring& folder);
void ExpectFolderKept(const BoxedRun& run, const std::wstring& folder);

// A tree a removal can take whole: app.jar, lib\util.jar, lib\ext\more.jar,
// each checked to be there. Returns path.
std::wstring MakeInstallFolder(const std::wstring& path);
// The files MakeInstallFolder writes below path.
std::vector<std::wstring> InstallTreeFiles(const std::wstring& path);
// All of them are there.
bool HoldsInstallTree(const std::wstring& folder);

// A canary file that a refused run must leave, in a folder of the prefix's
// own: the folder there and never a link out of the prefix, the canary
// written. Stops the test on a failure: ASSERT_NO_FATAL_FAILURE.
void PlaceCanary(const std::wstring& folder, std::wstring* canary);
// The same in Program Files as the environment names it.
void PlaceProgramFilesCanary(std::wstring* programFiles, std::wstring* canary);

// What a refused run must leave whole: an install tree in the scratch folder,
// a canary beside it and one in the prefix's Program Files (deleted by the
// test when it ends).
struct RefusalSite {
    std::wstring install, canary, programFiles, systemCanary;
};
void MakeRefusalSite(const std::wstring& scratch, RefusalSite* site);
void ExpectRefusalSiteWhole(const RefusalSite& site);

// A test of the real remover: the code page its build is for, a scratch
// folder of its own (T:\<area><code page>\<test name>, made afresh), and the
// remover next to the tests. A fixture's own SetUp calls this one first and
// stops on its failure. Inline: each test program is built for one code page.
class RemoverTest : public testing::Test {
protected:
    explicit RemoverTest(const wchar_t* area)
        : area_(area + std::to_wstring(QUORVANE_CODE_PAGE))
    {
    }

    void SetUp() override
    {
        ASSERT_EQ(GetACP(), static_cast<UINT>(QUORVANE_CODE_PAGE));
        std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
        scratch_ = FreshScratchFolder(area_ + L"\\" + std::wstring(name.begin(), name.end()));
        ASSERT_TRUE(PathExists(scratch_)) << Utf8(scratch_);
        remover_ = ProgramPath(L"remover.exe");
        ASSERT_TRUE(PathExists(remover_)) << "remover.exe is built next to the tests";
    }

    // The remover with this tail after its quoted path.
    std::wstring RemoverLine(const std::wstring& tail) const { return L"\"" + remover_ + L"\" " + tail; }

    std::wstring area_, scratch_, remover_;
};
