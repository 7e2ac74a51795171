// The real remover.exe, started with exact command lines; its message boxes
// are read and answered from here.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "harness.h"
#include "uninstall_entry.h"

namespace {

const char kProduct[] = "Quorvane";
const char kUseControlPanel[] = "To remove the Quorvane, use Add/Remove Programs from your Control Panel";
const char kConfirm[] = "Are you sure you want to remove the Quorvane?";
const std::string kClosingPrefix = "To completely remove the Quorvane, you must manually delete the folder:\r\n\r\n";
const DWORD kTimeout = 20000;

struct RemoverRun {
    std::vector<MessageBoxView> boxes;
    DWORD exitCode = STILL_ACTIVE;
};

// Called with each box before it is answered.
typedef std::function<void(const MessageBoxView&)> BoxCheck;

class Remover : public testing::Test {
protected:
    void SetUp() override
    {
        const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
        scratch_ = FreshScratchFolder(std::string("remover\\") + test->name());
        remover_ = ProgramPath("remover.exe");
        DeleteUninstallEntry(kProduct);
        CreateUninstallEntry(kProduct, "Quorvane", "\"" + remover_ + "\" " + scratch_);
        CreateUninstallEntry("Quorvane Tools", "Quorvane Tools", "tools.exe");
        CreateUninstallEntry("Other", "Other Product", "other.exe");
    }

    void TearDown() override
    {
        for (const char* entry : {kProduct, "Quorvane Tools", "Other"})
            DeleteUninstallEntry(entry);
    }

    RemoverRun RunLine(const std::string& line, const std::vector<int>& answers, const char* currentDirectory = NULL,
                       const BoxCheck& check = BoxCheck())
    {
        RemoverRun run;
        StartedProgram remover = StartProgram(remover_, line, NULL, currentDirectory);
        EXPECT_TRUE(remover.started) << "error " << remover.error;
        MessageBoxView box;
        while (remover.started && run.boxes.size() < 5 && WaitForMessageBox(remover, kProduct, &box)) {
            run.boxes.push_back(box);
            if (check)
                check(box);
            size_t index = run.boxes.size() - 1;
            PressButton(box, index < answers.size() ? answers[index] : (box.hasOk ? IDOK : IDNO));
            for (DWORD waited = 0; IsWindow(box.window) && waited < kTimeout; waited += 5)
                Sleep(5);
        }
        run.exitCode = WaitForExit(remover, kTimeout);
        CloseProgram(&remover);
        return run;
    }

    RemoverRun Run(const std::string& tail, const std::vector<int>& answers, const BoxCheck& check = BoxCheck())
    {
        return RunLine("\"" + remover_ + "\" " + tail, answers, NULL, check);
    }

    // A tree that a removal can take whole.
    std::string MakeInstallFolder(const std::string& path)
    {
        MakeFolder(path + "\\lib\\ext");
        WriteTextFile(path + "\\app.jar", "jar");
        WriteTextFile(path + "\\lib\\util.jar", "jar");
        WriteTextFile(path + "\\lib\\ext\\more.jar", "jar");
        return path;
    }

    std::string scratch_, remover_;
};

void ExpectUseControlPanel(const MessageBoxView& box)
{
    EXPECT_EQ(box.text, kUseControlPanel);
    EXPECT_TRUE(box.hasOk);
    EXPECT_FALSE(box.hasYes || box.hasNo || box.hasCancel);
    EXPECT_FALSE(box.hasIcon);
    EXPECT_EQ(box.owner, HWND(NULL));
}

void ExpectConfirmation(const MessageBoxView& box)
{
    EXPECT_EQ(box.text, kConfirm);
    EXPECT_TRUE(box.hasYes && box.hasNo);
    EXPECT_FALSE(box.hasOk || box.hasCancel);
    EXPECT_TRUE(box.hasIcon);
    EXPECT_EQ(box.owner, HWND(NULL));
}

void ExpectClosing(const MessageBoxView& box, const std::string& folder)
{
    EXPECT_EQ(box.text, kClosingPrefix + folder);
    EXPECT_TRUE(box.hasOk);
    EXPECT_FALSE(box.hasYes || box.hasNo || box.hasCancel);
    EXPECT_FALSE(box.hasIcon);
    EXPECT_EQ(box.owner, HWND(NULL));
}

TEST_F(Remover, WithoutAFolderItOnlyPointsToTheControlPanel)
{
    std::string folder = MakeInstallFolder(scratch_ + "\\app");
    for (const std::string& line : {"\"" + remover_ + "\"", "\"" + remover_ + "\" ", "\"" + remover_ + "\" \t  ",
                                    std::string("remover.exe"), std::string("remover.exe \t")}) {
        SCOPED_TRACE(line);
        RemoverRun run = RunLine(line, {IDOK});
        ASSERT_EQ(run.boxes.size(), 1u);
        ExpectUseControlPanel(run.boxes[0]);
        EXPECT_EQ(run.exitCode, 0u);
        EXPECT_TRUE(UninstallEntryExists(kProduct));
        EXPECT_TRUE(PathExists(folder + "\\lib\\ext\\more.jar"));
    }
}

TEST_F(Remover, NoChangesNothing)
{
    std::string folder = MakeInstallFolder(scratch_ + "\\app");
    RemoverRun run = Run(folder, {IDNO});
    ASSERT_EQ(run.boxes.size(), 1u);
    ExpectConfirmation(run.boxes[0]);
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_TRUE(PathExists(folder + "\\lib\\ext\\more.jar"));
    EXPECT_TRUE(UninstallEntryExists(kProduct));
}

TEST_F(Remover, YesRemovesTheTreeAndTheEntryBeforeSayingSo)
{
    std::string folder = MakeInstallFolder(scratch_ + "\\app");
    bool checkedAtClosing = false;
    RemoverRun run = Run(folder, {IDYES, IDOK}, [&](const MessageBoxView& box) {
        if (box.text == kConfirm) {
            EXPECT_TRUE(PathExists(folder));
            EXPECT_TRUE(UninstallEntryExists(kProduct));
        } else {
            checkedAtClosing = true;
            EXPECT_FALSE(PathExists(folder));
            EXPECT_FALSE(UninstallEntryExists(kProduct));
        }
    });
    ASSERT_EQ(run.boxes.size(), 2u);
    ExpectConfirmation(run.boxes[0]);
    ExpectClosing(run.boxes[1], folder);
    EXPECT_TRUE(checkedAtClosing);
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_TRUE(PathExists(scratch_));
    EXPECT_TRUE(UninstallEntryExists("Quorvane Tools"));
    EXPECT_TRUE(UninstallEntryExists("Other"));
}

TEST_F(Remover, FolderWithBlanksIsTakenWhole)
{
    std::string folder = MakeInstallFolder(scratch_ + "\\Program Files\\Quorvane App");
    MakeInstallFolder(scratch_ + "\\Program");  // what the path's first word would name
    RemoverRun run = Run(folder, {IDYES, IDOK});
    ASSERT_EQ(run.boxes.size(), 2u);
    ExpectClosing(run.boxes[1], folder);
    EXPECT_FALSE(PathExists(folder));
    EXPECT_TRUE(PathExists(scratch_ + "\\Program\\app.jar"));
    EXPECT_EQ(run.exitCode, 0u);
}

TEST_F(Remover, MissingOrQuotedFolderStillRemovesTheEntry)
{
    std::string folder = MakeInstallFolder(scratch_ + "\\app");
    for (const std::string& argument : {scratch_ + "\\missing", "\"" + folder + "\"", folder + "\\lib\\nothing\\"}) {
        SCOPED_TRACE(argument);
        CreateUninstallEntry(kProduct, "Quorvane", "x");
        RemoverRun run = Run(argument, {IDYES, IDOK});
        ASSERT_EQ(run.boxes.size(), 2u);
        ExpectClosing(run.boxes[1], argument);
        EXPECT_FALSE(UninstallEntryExists(kProduct));
        EXPECT_TRUE(PathExists(folder + "\\lib\\ext\\more.jar"));
        EXPECT_EQ(run.exitCode, 0u);
    }
}

TEST_F(Remover, EntryThatCannotBeDeletedPassesInSilence)
{
    std::string folder = MakeInstallFolder(scratch_ + "\\app");
    CreateUninstallEntry(kProduct, "Quorvane", "x", true);
    RemoverRun run = Run(folder, {IDYES, IDOK});
    ASSERT_EQ(run.boxes.size(), 2u);
    ExpectClosing(run.boxes[1], folder);
    EXPECT_TRUE(UninstallEntryExists(kProduct));
    EXPECT_FALSE(PathExists(folder));
    EXPECT_EQ(run.exitCode, 0u);

    DeleteUninstallEntry(kProduct);
    run = Run(folder, {IDYES, IDOK});
    ASSERT_EQ(run.boxes.size(), 2u);
    ExpectClosing(run.boxes[1], folder);
    EXPECT_EQ(run.exitCode, 0u);
}

TEST_F(Remover, FileThatStaysKeepsTheFolderForTheUser)
{
    std::string folder = MakeInstallFolder(scratch_ + "\\app");
    WriteTextFile(folder + "\\starter.exe", "in use");
    SetFileAttributesA((folder + "\\starter.exe").c_str(), FILE_ATTRIBUTE_READONLY);
    RemoverRun run = Run(folder, {IDYES, IDOK});
    ASSERT_EQ(run.boxes.size(), 2u);
    ExpectClosing(run.boxes[1], folder);
    EXPECT_TRUE(PathExists(folder + "\\starter.exe"));
    EXPECT_FALSE(PathExists(folder + "\\app.jar"));
    EXPECT_FALSE(UninstallEntryExists(kProduct));
}

TEST_F(Remover, RootsAndRelativePathsDeleteNothing)
{
    // The remover runs in T:\remover\<test>\cwd; every place an argument could
    // reach holds a canary.
    std::string cwd = scratch_ + "\\cwd";
    std::vector<std::string> canaries = {
        "T:\\quorvane-root-canary.txt",     "T:\\qrel\\canary.txt",     scratch_ + "\\canary.txt",
        cwd + "\\canary.txt",               cwd + "\\qrel\\canary.txt", cwd + "\\qrel\\sub\\canary.txt",
    };
    for (const std::string& canary : canaries) {
        MakeFolder(canary.substr(0, canary.find_last_of('\\')));
        WriteTextFile(canary, "must survive");
    }
    const char* arguments[] = {
        "T:", "T:\\", "T:\\\\", "T:\\.", "T:\\..", "T:\\qrel\\..", "t:\\.\\",
        ".", "..", "qrel", "qrel\\sub", "\\qrel", "T:qrel", ".\\qrel",
        "\\\\server\\share", "\\\\server\\share\\", "\\\\?\\T:\\qrel", "\\\\.\\T:\\qrel",
    };
    for (const char* argument : arguments) {
        SCOPED_TRACE(argument);
        CreateUninstallEntry(kProduct, "Quorvane", "x");
        RemoverRun run = RunLine("\"" + remover_ + "\" " + argument, {IDYES, IDOK}, cwd.c_str());
        ASSERT_EQ(run.boxes.size(), 2u);
        ExpectClosing(run.boxes[1], argument);
        EXPECT_EQ(run.exitCode, 0u);
        EXPECT_FALSE(UninstallEntryExists(kProduct));
        for (const std::string& canary : canaries)
            EXPECT_TRUE(PathExists(canary)) << canary;
    }
    WipeTree("T:\\qrel");
    WipeTree("T:\\quorvane-root-canary.txt");
}

TEST_F(Remover, LinkToAFolderOutsideKeepsItsFiles)
{
    const std::string install = "T:\\links\\remover\\install";
    DWORD link = GetFileAttributesA((install + "\\dirlink").c_str());
    ASSERT_TRUE(link != INVALID_FILE_ATTRIBUTES && (link & FILE_ATTRIBUTE_REPARSE_POINT))
        << "the link fixture is made on the host before the tests (make-link-fixtures.sh)";
    RemoverRun run = Run(install, {IDYES, IDOK});
    ASSERT_EQ(run.boxes.size(), 2u);
    ExpectClosing(run.boxes[1], install);
    EXPECT_TRUE(PathExists("T:\\links\\remover\\outside\\keep.txt"));
    EXPECT_TRUE(PathExists("T:\\links\\remover\\outside\\deeper\\keep.txt"));
    EXPECT_EQ(run.exitCode, 0u);
}

TEST_F(Remover, LongArgumentIsShownCutToTheMessageField)
{
    const size_t room = 520 - 1 - kClosingPrefix.size();  // 444
    for (size_t length : {room, room + 1, size_t{2000}}) {
        SCOPED_TRACE(length);
        std::string argument = scratch_ + "\\";
        argument += std::string(length - argument.size(), 'x');
        RemoverRun run = Run(argument, {IDYES, IDOK});
        ASSERT_EQ(run.boxes.size(), 2u);
        ExpectClosing(run.boxes[1], argument.substr(0, room));
        EXPECT_EQ(run.exitCode, 0u);
    }
    EXPECT_TRUE(PathExists(scratch_));
}

}  // namespace
