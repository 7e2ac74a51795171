// The silent uninstall that deployment tools run (QuietUninstallString,
// "/S FOLDER"), and the entry's removal from both registry views. The real
// remover.exe is started with exact command lines; a silent run is watched for
// any window at all. Built for code pages 1252 and 932 and for a 32-bit prefix,
// which has one registry view.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exit_codes.h"
#include "harness.h"
#include "packager_support.h"
#include "product.h"
#include "remover_fixture.h"
#include "uninstall_entry.h"

namespace {

const wchar_t* const kOthers[] = {L"" PRODUCT_NAME " Tools", L"Other"};
// How long a silent run is watched for windows: the quiet command a few
// seconds, each case of a table one. A box that came later would still show:
// it waits for an answer that never comes, and the run would not end with its code.
const DWORD kWatchMs = 3000;
const DWORD kCaseWatchMs = 1000;

class QuietUninstall : public RemoverTest {
protected:
    QuietUninstall()
        : RemoverTest(L"quiet")
    {
    }

    void SetUp() override
    {
        RemoverTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(HasTwoRegistryViews(), QUORVANE_WINDOWS_BITS == 64) << "not the kind of Windows this build is for";
        for (REGSAM view : {kView32, kView64}) {
            ASSERT_TRUE(DeleteUninstallEntry(kProductName, view));
            for (const wchar_t* other : kOthers)
                ASSERT_TRUE(CreateUninstallEntry(other, other, L"other.exe", false, view));
        }
    }

    void TearDown() override
    {
        for (REGSAM view : {kView32, kView64}) {
            DeleteUninstallEntry(kProductName, view);
            for (const wchar_t* other : kOthers)
                DeleteUninstallEntry(other, view);
        }
    }

    // The product's entry in the given views, made afresh.
    void RegisterIn(const std::vector<REGSAM>& views)
    {
        for (REGSAM view : {kView32, kView64})
            ASSERT_TRUE(DeleteUninstallEntry(kProductName, view));
        for (REGSAM view : views) {
            ASSERT_TRUE(CreateUninstallEntry(kProductName, kProductName, L"\"" + remover_ + L"\" x", false, view));
            ASSERT_TRUE(UninstallEntryExists(kProductName, view));
        }
    }

    // A silent run: nothing may be shown, and it ends with the code given.
    void ExpectSilent(const std::wstring& tail, DWORD code = SILENT_TREE_GONE, const wchar_t* currentDirectory = NULL)
    {
        BoxedRun run = RunWatched(remover_, RemoverLine(tail), kCaseWatchMs, currentDirectory);
        EXPECT_TRUE(run.otherWindows.empty()) << Joined(run.otherWindows);
        EXPECT_EQ(run.exitCode, code);
    }

    void ExpectOthersStay()
    {
        for (REGSAM view : {kView32, kView64}) {
            for (const wchar_t* other : kOthers)
                EXPECT_TRUE(UninstallEntryExists(other, view)) << Utf8(other) << " in view " << view;
        }
    }

    void ExpectProductGone()
    {
        EXPECT_FALSE(UninstallEntryExists(kProductName, kView32));
        EXPECT_FALSE(UninstallEntryExists(kProductName, kView64));
    }

    // Both views were registered: both entries are still there.
    void ExpectProductStays()
    {
        EXPECT_TRUE(UninstallEntryExists(kProductName, kView32));
        EXPECT_TRUE(UninstallEntryExists(kProductName, kView64));
    }
};

TEST_F(QuietUninstall, TheEntrysQuietCommandRemovesTreeAndEntryWithoutAWindow)
{
    std::wstring folder = MakeInstallFolder(scratch_ + L"\\Program Files\\" PRODUCT_NAME);
    ASSERT_TRUE(CopyFileW(remover_.c_str(), (folder + L"\\remover.exe").c_str(), FALSE));
    std::wstring shipped;
    ASSERT_TRUE(ReadEntryFile(&shipped));
    int replaced = 0;
    ASSERT_TRUE(WriteUtf16File(scratch_ + L"\\entry.reg", EntryFileFor(shipped, folder, &replaced)));
    ASSERT_TRUE(ImportEntryFile(scratch_ + L"\\entry.reg"));
    std::wstring quiet;
    ASSERT_TRUE(ReadUninstallValue(kProductName, L"QuietUninstallString", &quiet, kView32));
    ASSERT_EQ(quiet, L"\"" + folder + L"\\remover.exe\" /S \"" + folder + L"\"");

    // As a deployment tool runs it: the value is the whole command line.
    BoxedRun run = RunWatched(folder + L"\\remover.exe", quiet, kWatchMs);
    EXPECT_TRUE(run.otherWindows.empty()) << Joined(run.otherWindows);
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_FALSE(PathExists(folder + L"\\lib"));
    EXPECT_FALSE(PathExists(folder + L"\\app.jar"));
    EXPECT_TRUE(PathExists(folder + L"\\remover.exe")) << "it ran from inside the folder";
    ExpectProductGone();
    ExpectOthersStay();
}

TEST_F(QuietUninstall, QuotedFolderAfterTheSwitchIsTheFolderInside)
{
    for (const std::wstring& name : {std::wstring(L"app"), std::wstring(L"with blanks"),
                                     std::wstring(L"\x041f\x0440\x043e\x0433\\\x6570\x636e")}) {
        SCOPED_TRACE(Utf8(name));
        std::wstring folder = MakeInstallFolder(scratch_ + L"\\" + name);
        RegisterIn({kView32});
        ExpectSilent(L"/S \"" + folder + L"\"");
        EXPECT_FALSE(PathExists(folder));
        ExpectProductGone();
    }
    EXPECT_TRUE(PathExists(scratch_));
    ExpectOthersStay();
}

// The entry goes from whichever view holds it, silent or asked; on a 32-bit
// Windows the two flags name the one view.
TEST_F(QuietUninstall, EntryIsRemovedFromEitherViewAndOthersStay)
{
    const std::vector<std::vector<REGSAM>> placements = {{kView32}, {kView64}, {kView32, kView64}};
    for (bool silent : {true, false}) {
        for (const std::vector<REGSAM>& views : placements) {
            SCOPED_TRACE(std::string(silent ? "silent" : "asked") + ", views " + std::to_string(views.size()) + " "
                         + std::to_string(views[0]));
            std::wstring folder = MakeInstallFolder(scratch_ + L"\\app");
            RegisterIn(views);
            if (silent) {
                ExpectSilent(L"/S " + folder);
            } else {
                ExpectClosing(RunAnswering(remover_, RemoverLine(folder), {IDYES, IDOK}), folder);
            }
            EXPECT_FALSE(PathExists(folder));
            ExpectProductGone();
            ExpectOthersStay();
        }
    }
}

TEST_F(QuietUninstall, RefusedFolderIsKeptWithItsEntryAndEndsWith2)
{
    RefusalSite site;
    ASSERT_NO_FATAL_FAILURE(MakeRefusalSite(scratch_, &site));
    const std::wstring& install = site.install;
    for (const std::wstring& folder : {install + L"\\..", install + L".", L"\"" + install + L"\\..\"",
                                       site.programFiles, L"\"" + site.programFiles + L"\"", L" " + install,
                                       L"\"" + install + L"\" ", std::wstring(kProductName), L"\\\\?\\" + install}) {
        SCOPED_TRACE(Utf8(folder));
        RegisterIn({kView32, kView64});
        ExpectSilent(L"/S " + folder, SILENT_REFUSED, scratch_.c_str());
        ExpectRefusalSiteWhole(site);
        ExpectProductStays();
        ExpectOthersStay();
    }
    DeleteFileW(site.systemCanary.c_str());
}

TEST_F(QuietUninstall, SwitchWithoutAFolderChangesNothingAndEndsWith1)
{
    // "/S" read as a folder would be "\S" of the current drive: it holds a tree too.
    std::wstring folder = MakeInstallFolder(L"T:\\S");
    for (const std::wstring& tail : {std::wstring(L"/S"), std::wstring(L"/S "), std::wstring(L"/S   "),
                                     std::wstring(L"/S\t"), std::wstring(L"/S \"\""), std::wstring(L"/s")}) {
        SCOPED_TRACE(Utf8(tail));
        RegisterIn({kView32, kView64});
        ExpectSilent(tail, SILENT_NO_FOLDER, scratch_.c_str());
        ExpectProductStays();
        EXPECT_TRUE(PathExists(folder + L"\\lib\\ext\\more.jar"));
        ExpectOthersStay();
    }
    WipeTree(folder);
}

// What a deployment tool is told, and what it finds: each code with what
// stays of the tree and whether the entry stays for the next run.
TEST_F(QuietUninstall, EachExitCodeSaysWhatStayed)
{
    std::wstring parent = scratch_ + L"\\Program Files";
    ASSERT_TRUE(MakeFolder(parent));
    std::wstring programFiles, systemCanary;
    ASSERT_NO_FATAL_FAILURE(PlaceProgramFilesCanary(&programFiles, &systemCanary));

    enum Held { NOTHING, A_JAR };
    struct Case {
        const char* what;
        std::wstring switchText, folder;
        Held held;
        DWORD code;
        bool treeGoes, entryStays;
    } cases[] = {
        {"the whole tree goes", L"/S", parent + L"\\" PRODUCT_NAME, NOTHING, SILENT_TREE_GONE, true, false},
        {"the lower-case switch", L"/s", parent + L"\\" PRODUCT_NAME, NOTHING, SILENT_TREE_GONE, true, false},
        {"a file held open by another process", L"/S", parent + L"\\" PRODUCT_NAME, A_JAR, SILENT_FILES_STAYED, false,
         true},
        {"a mistyped folder", L"/S", parent + L"\\Quorvan", NOTHING, SILENT_NO_FOLDER, false, true},
        {"a file where the folder should be", L"/S", parent + L"\\" PRODUCT_NAME "\\app.jar", NOTHING, SILENT_NO_FOLDER,
         false, true},
        {"a folder Windows uses", L"/S", programFiles, NOTHING, SILENT_REFUSED, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::wstring install = MakeInstallFolder(parent + L"\\" PRODUCT_NAME);
        ASSERT_TRUE(PathExists(install + L"\\app.jar"));
        RegisterIn({kView32, kView64});
        // Held as a running product holds its jars: shared for reading, never for deletion.
        HANDLE held = INVALID_HANDLE_VALUE;
        if (c.held == A_JAR) {
            held = CreateFileW((install + L"\\app.jar").c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0,
                               NULL);
            ASSERT_NE(held, INVALID_HANDLE_VALUE);
        }
        ExpectSilent(c.switchText + L" " + c.folder, c.code);
        if (held != INVALID_HANDLE_VALUE)
            CloseHandle(held);
        if (c.treeGoes) {
            EXPECT_FALSE(PathExists(install));
        } else if (c.held == A_JAR) {
            // A file that stays does not stop the walk: all else went.
            EXPECT_TRUE(PathExists(install + L"\\app.jar"));
            EXPECT_FALSE(PathExists(install + L"\\lib"));
        } else {
            EXPECT_TRUE(PathExists(install + L"\\app.jar"));
            EXPECT_TRUE(PathExists(install + L"\\lib\\ext\\more.jar"));
        }
        EXPECT_TRUE(PathExists(systemCanary));
        if (c.entryStays)
            ExpectProductStays();
        else
            ExpectProductGone();
        ExpectOthersStay();
        WipeTree(install);
    }
    DeleteFileW(systemCanary.c_str());
}

// The remover runs from inside the folder it removes: its own file and that
// folder stay, and count as gone; anything else left there does not.
TEST_F(QuietUninstall, RunningFromInsideTheFolderEndsWith0OnlyWhenItAloneStays)
{
    {
        // The remover's file listed first, another that stays after it: the
        // folder holds more than the running program.
        SCOPED_TRACE("another file held open, listed after the remover");
        std::wstring folder = scratch_ + L"\\First";
        ASSERT_TRUE(MakeFolder(folder));
        std::wstring inside = folder + L"\\remover.exe";
        ASSERT_TRUE(CopyFileW(remover_.c_str(), inside.c_str(), FALSE));
        ASSERT_TRUE(WriteTextFile(folder + L"\\stays.txt", "held"));
        ASSERT_EQ(ListingOrder(folder), (std::vector<std::wstring>{L"remover.exe", L"stays.txt"}))
            << "the fixture needs the remover listed first";
        RegisterIn({kView32, kView64});
        HANDLE held =
            CreateFileW((folder + L"\\stays.txt").c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
        BoxedRun run = RunWatched(inside, L"\"" + inside + L"\" /S " + folder, kCaseWatchMs);
        CloseHandle(held);
        EXPECT_TRUE(run.otherWindows.empty()) << Joined(run.otherWindows);
        EXPECT_EQ(run.exitCode, static_cast<DWORD>(SILENT_FILES_STAYED));
        EXPECT_TRUE(PathExists(folder + L"\\stays.txt"));
        ExpectProductStays();
        WipeTree(folder);
    }
    for (bool another : {false, true}) {
        SCOPED_TRACE(another ? "another file held open beside it" : "only the remover stays");
        std::wstring folder = MakeInstallFolder(scratch_ + L"\\" PRODUCT_NAME);
        std::wstring inside = folder + L"\\remover.exe";
        ASSERT_TRUE(CopyFileW(remover_.c_str(), inside.c_str(), FALSE));
        RegisterIn({kView32, kView64});
        HANDLE held = INVALID_HANDLE_VALUE;
        if (another) {
            held = CreateFileW((folder + L"\\app.jar").c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0,
                               NULL);
            ASSERT_NE(held, INVALID_HANDLE_VALUE);
        }
        BoxedRun run = RunWatched(inside, L"\"" + inside + L"\" /S " + folder, kCaseWatchMs);
        if (held != INVALID_HANDLE_VALUE)
            CloseHandle(held);
        EXPECT_TRUE(run.otherWindows.empty()) << Joined(run.otherWindows);
        EXPECT_TRUE(PathExists(inside)) << "it ran from inside the folder";
        EXPECT_FALSE(PathExists(folder + L"\\lib"));
        if (another) {
            EXPECT_EQ(run.exitCode, static_cast<DWORD>(SILENT_FILES_STAYED));
            EXPECT_TRUE(PathExists(folder + L"\\app.jar"));
            ExpectProductStays();
        } else {
            EXPECT_EQ(run.exitCode, static_cast<DWORD>(SILENT_TREE_GONE));
            EXPECT_EQ(ListingOrder(folder), std::vector<std::wstring>{L"remover.exe"});
            ExpectProductGone();
        }
        ExpectOthersStay();
        WipeTree(folder);
    }
}

TEST_F(QuietUninstall, OtherSpellingsOfTheSwitchAskAsBefore)
{
    std::wstring folder = MakeInstallFolder(scratch_ + L"\\app");
    for (const std::wstring& tail : {L"/S\t" + folder, L"/S" + folder, L"/s" + folder, L"-S " + folder}) {
        SCOPED_TRACE(Utf8(tail));
        RegisterIn({kView32});
        BoxedRun run = RunAnswering(remover_, RemoverLine(tail), {IDNO});
        ASSERT_EQ(run.boxes.size(), 1u);
        ExpectConfirmationBox(run.boxes[0]);
        EXPECT_EQ(run.exitCode, 0u);
        EXPECT_TRUE(PathExists(folder + L"\\lib\\ext\\more.jar"));
        EXPECT_TRUE(UninstallEntryExists(kProductName, kView32));
    }
}

}  // namespace
