// A folder argument in one pair of double quotes, as installers write every
// path: the real remover.exe takes the folder inside them, walks or refuses
// it as that folder and names it without the quotes. Any other quoting is
// used as it stands. Built for code pages 1252 and 932.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "box_check.h"
#include "harness.h"
#include "remover_texts.h"
#include "packager_support.h"
#include "uninstall_entry.h"

namespace {

const wchar_t kProduct[] = L"Quorvane";

// The confirmation (Yes/No, question), the warning (OK, warning icon), or
// another last box (OK, no icon).
void ExpectBox(const MessageBoxView& box, const std::wstring& text, bool yesNo, bool icon)
{
    BoxIcon expected = yesNo ? BOX_ICON_QUESTION : icon ? BOX_ICON_WARNING : BOX_ICON_NONE;
    std::vector<int> buttons = yesNo ? std::vector<int>{IDYES, IDNO} : std::vector<int>{IDOK};
    EXPECT_TRUE(BoxIs(box, {text, kProduct, buttons, expected}));
}

class QuotedFolder : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(GetACP(), static_cast<UINT>(QUORVANE_CODE_PAGE));
        std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
        scratch_ = FreshScratchFolder(L"quoted" + std::to_wstring(QUORVANE_CODE_PAGE) + L"\\" +
                                      std::wstring(name.begin(), name.end()));
        ASSERT_TRUE(PathExists(scratch_));
        remover_ = ProgramPath(L"remover.exe");
        ASSERT_TRUE(CreateUninstallEntry(L"Other", L"Other Product", L"other.exe"));
    }

    void TearDown() override
    {
        DeleteUninstallEntry(kProduct);
        DeleteUninstallEntry(L"Other");
    }

    std::wstring MakeInstallFolder(const std::wstring& path)
    {
        MakeFolder(path + L"\\lib\\ext");
        WriteTextFile(path + L"\\app.jar", "jar");
        WriteTextFile(path + L"\\lib\\ext\\more.jar", "jar");
        EXPECT_TRUE(PathExists(path + L"\\lib\\ext\\more.jar"));
        return path;
    }

    // Yes, then OK on the last box, with a fresh entry that the run removes.
    ProgramRun Confirm(const std::wstring& tail)
    {
        EXPECT_TRUE(CreateUninstallEntry(kProduct, L"Quorvane", L"x"));
        EXPECT_TRUE(UninstallEntryExists(kProduct));
        ProgramRun run = RunWatched(remover_, L"\"" + remover_ + L"\" " + tail, {IDYES, IDOK}, kProduct);
        EXPECT_EQ(run.exitCode, 0u);
        EXPECT_FALSE(UninstallEntryExists(kProduct));
        EXPECT_TRUE(UninstallEntryExists(L"Other"));
        return run;
    }

    void ExpectLastBox(const ProgramRun& run, const std::wstring& text, bool icon)
    {
        ASSERT_EQ(run.boxes.size(), 2u);
        ExpectBox(run.boxes[0], kConfirm, true, true);
        ExpectBox(run.boxes[1], text, false, icon);
    }

    std::wstring scratch_, remover_;
};

TEST_F(QuotedFolder, OnePairOfQuotesIsTheFolderInsideThem)
{
    for (const std::wstring& name :
         {std::wstring(L"app"), std::wstring(L"Program Files\\Quorvane"),
          std::wstring(L"\x041f\x0440\x043e\x0433\x0440\x0430\x043c\x043c\x044b\\\x30af\x30aa\x6570\x636e")}) {
        SCOPED_TRACE(Utf8(name));
        std::wstring folder = MakeInstallFolder(scratch_ + L"\\" + name);
        ProgramRun run = Confirm(L"\"" + folder + L"\"");
        ExpectLastBox(run, kClosingPrefix + folder, false);
        EXPECT_FALSE(PathExists(folder));
    }
    // With a trailing separator inside the quotes, named as written inside them.
    std::wstring folder = MakeInstallFolder(scratch_ + L"\\trailing");
    ExpectLastBox(Confirm(L"\"" + folder + L"\\\""), kClosingPrefix + folder + L"\\", false);
    EXPECT_FALSE(PathExists(folder));
    EXPECT_TRUE(PathExists(scratch_));
}

TEST_F(QuotedFolder, QuotedFolderThatIsRefusedIsRefusedAsTheFolderInside)
{
    std::wstring install = MakeInstallFolder(scratch_ + L"\\Quorvane");
    std::wstring canary = scratch_ + L"\\canary.txt";
    WriteTextFile(canary, "must survive");
    wchar_t programFiles[MAX_PATH] = {};
    DWORD length = GetEnvironmentVariableW(L"ProgramFiles", programFiles, MAX_PATH);
    ASSERT_TRUE(length > 3 && length < MAX_PATH);
    // Aimed only at the prefix's own folder, never at a link out of it.
    ASSERT_FALSE(IsLink(programFiles));
    std::wstring systemCanary = std::wstring(programFiles) + L"\\quorvane-canary.txt";
    WriteTextFile(systemCanary, "must survive");
    ASSERT_TRUE(PathExists(canary) && PathExists(systemCanary));

    for (const std::wstring& folder : {install + L"\\..", install + L".", std::wstring(programFiles)}) {
        SCOPED_TRACE(Utf8(folder));
        ExpectLastBox(Confirm(L"\"" + folder + L"\""), kKeptPrefix + folder, true);
        EXPECT_TRUE(PathExists(install + L"\\lib\\ext\\more.jar"));
        EXPECT_TRUE(PathExists(canary));
        EXPECT_TRUE(PathExists(systemCanary));
    }
    DeleteFileW(systemCanary.c_str());
}

TEST_F(QuotedFolder, AnyOtherQuotingIsUsedAsItStands)
{
    std::wstring folder = MakeInstallFolder(scratch_ + L"\\app");
    for (const std::wstring& argument :
         {L"\"" + folder, folder + L"\"", L"\"\"" + folder + L"\"\"", L"\"" + folder + L"\" ",
          L"\"" + folder + L"\" \"" + folder + L"\"", L"\"" + scratch_ + L"\"\\app",
          L"\xff02" + folder + L"\xff02"}) {
        SCOPED_TRACE(Utf8(argument));
        ExpectLastBox(Confirm(argument), kClosingPrefix + argument, false);
        EXPECT_TRUE(PathExists(folder + L"\\lib\\ext\\more.jar"));
    }
}

TEST_F(QuotedFolder, EmptyPairIsNoFolderAtAll)
{
    ASSERT_TRUE(CreateUninstallEntry(kProduct, L"Quorvane", L"x"));
    ProgramRun run = RunWatched(remover_, L"\"" + remover_ + L"\" \"\"", {IDOK}, kProduct);
    ASSERT_EQ(run.boxes.size(), 1u);
    ExpectBox(run.boxes[0], kUseControlPanel, false, false);
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_TRUE(UninstallEntryExists(kProduct));
}

}  // namespace
