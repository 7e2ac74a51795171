// A folder argument in one pair of double quotes, as installers write every
// path: the real remover.exe takes the folder inside them, walks or refuses
// it as that folder and names it without the quotes. Any other quoting is
// used as it stands. Built for code pages 1252 and 932.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"
#include "product.h"
#include "remover_fixture.h"
#include "uninstall_entry.h"

namespace {

class QuotedFolder : public RemoverTest {
protected:
    QuotedFolder()
        : RemoverTest(L"quoted")
    {
    }

    void SetUp() override
    {
        RemoverTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(CreateUninstallEntry(L"Other", L"Other Product", L"other.exe"));
    }

    void TearDown() override
    {
        DeleteUninstallEntry(kProductName);
        DeleteUninstallEntry(L"Other");
    }

    // Yes, then OK on the last box, with a fresh entry that the run removes.
    BoxedRun Confirm(const std::wstring& tail)
    {
        EXPECT_TRUE(CreateUninstallEntry(kProductName, kProductName, L"x"));
        EXPECT_TRUE(UninstallEntryExists(kProductName));
        BoxScript script;
        script.answers = {IDYES, IDOK};
        BoxedRun run = RunAnswering(remover_, RemoverLine(tail), script);
        EXPECT_EQ(run.exitCode, 0u);
        EXPECT_FALSE(UninstallEntryExists(kProductName));
        EXPECT_TRUE(UninstallEntryExists(L"Other"));
        return run;
    }
};

TEST_F(QuotedFolder, OnePairOfQuotesIsTheFolderInsideThem)
{
    for (const std::wstring& name :
         {std::wstring(L"app"), std::wstring(L"Program Files\\" PRODUCT_NAME),
          std::wstring(L"\x041f\x0440\x043e\x0433\x0440\x0430\x043c\x043c\x044b\\\x30af\x30aa\x6570\x636e")}) {
        SCOPED_TRACE(Utf8(name));
        std::wstring folder = MakeInstallFolder(scratch_ + L"\\" + name);
        ExpectClosing(Confirm(L"\"" + folder + L"\""), folder);
        EXPECT_FALSE(PathExists(folder));
    }
    // With a trailing separator inside the quotes, named as written inside them.
    std::wstring folder = MakeInstallFolder(scratch_ + L"\\trailing");
    ExpectClosing(Confirm(L"\"" + folder + L"\\\""), folder + L"\\");
    EXPECT_FALSE(PathExists(folder));
    EXPECT_TRUE(PathExists(scratch_));
}

TEST_F(QuotedFolder, QuotedFolderThatIsRefusedIsRefusedAsTheFolderInside)
{
    RefusalSite site;
    ASSERT_NO_FATAL_FAILURE(MakeRefusalSite(scratch_, &site));
    for (const std::wstring& folder : {site.install + L"\\..", site.install + L".", site.programFiles}) {
        SCOPED_TRACE(Utf8(folder));
        ExpectFolderKept(Confirm(L"\"" + folder + L"\""), folder);
        ExpectRefusalSiteWhole(site);
    }
    DeleteFileW(site.systemCanary.c_str());
}

TEST_F(QuotedFolder, AnyOtherQuotingIsUsedAsItStands)
{
    std::wstring folder = MakeInstallFolder(scratch_ + L"\\app");
    for (const std::wstring& argument :
         {L"\"" + folder, folder + L"\"", L"\"\"" + folder + L"\"\"", L"\"" + folder + L"\" ",
          L"\"" + folder + L"\" \"" + folder + L"\"", L"\"" + scratch_ + L"\"\\app", L"\xff02" + folder + L"\xff02"}) {
        SCOPED_TRACE(Utf8(argument));
        ExpectClosing(Confirm(argument), argument);
        EXPECT_TRUE(PathExists(folder + L"\\lib\\ext\\more.jar"));
    }
}

TEST_F(QuotedFolder, EmptyPairIsNoFolderAtAll)
{
    ASSERT_TRUE(CreateUninstallEntry(kProductName, kProductName, L"x"));
    BoxScript script;
    script.answers = {IDOK};
    BoxedRun run = RunAnswering(remover_, RemoverLine(L"\"\""), script);
    ASSERT_EQ(run.boxes.size(), 1u);
    ExpectUseControlPanelBox(run.boxes[0]);
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_TRUE(UninstallEntryExists(kProductName));
}

}  // namespace
