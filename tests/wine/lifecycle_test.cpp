// The product's whole life as a user lives it: the real setup run silently
// with an exact command line, the entry and the shortcut it leaves, a start
// from that shortcut through the shell, the uninstall through Wine's
// Add/Remove Programs, and what is left. Built for code page 1252 (a folder
// with a blank) and 932 (a Cyrillic folder, letters that code page has).
#include <windows.h>
#include <gtest/gtest.h>
#include <shellapi.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "../product_name.h"
#include "harness.h"
#include "probe_record.h"
#include "product_life.h"

namespace {

#if QUORVANE_CODE_PAGE == 932
const std::wstring kPickedName = L"\x041f\x0440\x043e\x0433\x0440\x0430\x043c\x043c\x044b";  // Программы
#else
const std::wstring kPickedName = L"My Apps";
#endif

class ProductLife : public RemoverTest {
protected:
    ProductLife()
        : RemoverTest(L"life")
    {
    }

    void SetUp() override
    {
        RemoverTest::SetUp();
        if (HasFatalFailure())
            return;
        setup_ = ProgramPath(L"quorvane-setup.exe");
        ASSERT_TRUE(PathExists(setup_)) << "the setup is built next to the programs";
        ForgetTheProduct();
        ASSERT_FALSE(PathExists(ProductShortcutPath()));
        ASSERT_FALSE(Lists(ProgramsListed(), PRODUCT_NAME "|||"));
    }

    void TearDown() override
    {
        ForgetTheProduct();
        for (const std::wstring& path : made_)
            DeleteFileW(path.c_str());
    }

    void ForgetTheProduct()
    {
        DeleteProductEntry(KEY_WOW64_32KEY);
        DeleteProductEntry(KEY_WOW64_64KEY);
        DeleteFileW(ProductShortcutPath().c_str());
    }

    // The setup's exact command line: Wine would quote a /D= with a blank, and
    // NSIS takes /D= only unquoted and last.
    void Install(const std::wstring& options)
    {
        bool showedWindow = true;
        EXPECT_EQ(RunWatchingWindows(setup_, L"\"" + setup_ + L"\" " + options, &showedWindow), 0u);
        EXPECT_FALSE(showedWindow) << "a silent install shows nothing";
    }

    std::wstring OtherShortcut(int id, const std::wstring& name, const std::wstring& target)
    {
        std::wstring path = ShellFolder(id) + L"\\" + name + L".lnk";
        made_.push_back(path);
        EXPECT_TRUE(MakeShortcut(path, target));
        return path;
    }

    std::wstring setup_;
    std::vector<std::wstring> made_;
};

TEST_F(ProductLife, InstallStartUninstall)
{
    // The user picks a folder of their own, which holds a file of theirs.
    const std::wstring picked = scratch_ + L"\\" + kPickedName;
    const std::wstring folder = picked + L"\\" PRODUCT_NAME;
    MakeFolder(picked);
    WriteTextFile(picked + L"\\mine.txt", "the user's own");
    MakeFolder(scratch_ + L"\\Other");
    WriteTextFile(scratch_ + L"\\Other\\other.exe", "another program");
    std::wstring tag = L"QV life " + std::to_wstring(QUORVANE_CODE_PAGE);
    std::wstring other = OtherShortcut(CSIDL_COMMON_PROGRAMS, tag + L" other", scratch_ + L"\\Other\\other.exe");
    std::wstring mine = OtherShortcut(CSIDL_DESKTOPDIRECTORY, tag + L" mine", picked + L"\\mine.txt");

    // Install.
    std::wstring dayBefore = LocalDate();
    Install(L"/S /D=" + picked);
    std::wstring dayAfter = LocalDate();
    std::vector<std::wstring> installed = {L"installed-files.txt", L"lib\\", L"lib\\app.jar", L"remover.exe",
                                           L"starter.exe"};
    ASSERT_EQ(FilesBelow(folder), installed) << "installed into " << Utf8(folder);
    EXPECT_TRUE(SameBytes(folder + L"\\starter.exe", ProgramPath(L"starter.exe")));
    EXPECT_TRUE(SameBytes(folder + L"\\remover.exe", ProgramPath(L"remover.exe")));
    EXPECT_TRUE(SameBytes(folder + L"\\lib\\app.jar", ProgramPath(L"payload\\lib\\app.jar")));

    // The entry: every value of the .reg file, with this folder put in, and
    // the silent form of the uninstall command; nothing in the 64-bit view.
    EntryValues written, expected;
    int replaced = 0;
    ASSERT_TRUE(ReadUninstallEntry(KEY_WOW64_32KEY, &written));
    ASSERT_TRUE(ReadEntryFile(ProgramPath(L"uninstall-entry.reg"), folder, &expected, &replaced));
    EXPECT_EQ(replaced, 6) << "DisplayIcon, UninstallString and QuietUninstallString twice each, InstallLocation";
    EXPECT_EQ(expected[L"QuietUninstallString"].data, L"\"" + folder + L"\\remover.exe\" /S \"" + folder + L"\"");
    expected[L"EstimatedSize"] = {REG_DWORD, std::to_wstring(KilobytesBelow(folder))};
    // The day it was installed, whichever side of midnight the install ended.
    std::wstring installDate = written[L"InstallDate"].data;
    EXPECT_TRUE(installDate == dayBefore || installDate == dayAfter) << Utf8(installDate);
    expected[L"InstallDate"] = {REG_SZ, installDate};
    for (const auto& value : expected) {
        ASSERT_EQ(written.count(value.first), 1u) << Utf8(value.first);
        EXPECT_EQ(written[value.first].type, value.second.type) << Utf8(value.first);
        EXPECT_EQ(written[value.first].data, value.second.data) << Utf8(value.first);
    }
    EXPECT_EQ(written.size(), expected.size()) << "no value that the .reg file does not give";
    EntryValues native;
    EXPECT_FALSE(ReadUninstallEntry(KEY_WOW64_64KEY, &native));
    ASSERT_TRUE(Lists(ProgramsListed(), PRODUCT_NAME "|||" PRODUCT_NAME));

    // One shortcut, for all users, through the starter.
    ShortcutView shortcut = ReadShortcut(ProductShortcutPath());
    ASSERT_TRUE(shortcut.read);
    EXPECT_EQ(shortcut.target, folder + L"\\starter.exe");
    EXPECT_EQ(shortcut.arguments, L"lib\\app.jar~javaw.exe com.quorvane.Main");
    EXPECT_EQ(shortcut.workingFolder, folder);
    EXPECT_EQ(shortcut.iconPath, folder + L"\\starter.exe");
    EXPECT_EQ(shortcut.iconIndex, 0);
    EXPECT_FALSE(PathExists(ShellFolder(CSIDL_PROGRAMS) + L"\\" PRODUCT_NAME ".lnk"));

    // Start it through the shell, as a click would, with a stand-in javaw.exe on the path.
    {
        std::wstring java = scratch_ + L"\\java bin";
        MakeFolder(java);
        ASSERT_TRUE(CopyFileW(ProgramPath(L"probe.exe").c_str(), (java + L"\\javaw.exe").c_str(), FALSE));
        std::wstring record = scratch_ + L"\\javaw-record";
        SavedVariable path(L"PATH"), classpath(L"classpath"), probe(L"QUORVANE_PROBE_RECORD");
        SetEnvironmentVariableW(L"PATH", (java + L";" + path.value()).c_str());
        SetEnvironmentVariableW(L"classpath", NULL);
        SetEnvironmentVariableW(L"QUORVANE_PROBE_RECORD", record.c_str());
        ProbeRecord seen;
        ASSERT_TRUE(StartFromShortcut(ProductShortcutPath(), record, &seen)) << "javaw.exe was not started";
        EXPECT_EQ(seen.commandLine, L"javaw.exe com.quorvane.Main");
        // The entry is relative: the command starts in the install folder.
        EXPECT_EQ(seen.classpath, L"lib\\app.jar;");
        EXPECT_EQ(seen.classpathEntries, 1);
        EXPECT_EQ(seen.currentDirectory, folder);
    }

    // Uninstall through Add/Remove Programs, answering both boxes.
    ExpectClosing(RunConfirmed(SystemProgramPath(L"uninstaller.exe"), L"uninstaller --remove " PRODUCT_NAME), folder);

    // What is left: the folder with the remover that ran from it, and what was never the product's.
    EXPECT_EQ(FilesBelow(folder), std::vector<std::wstring>{L"remover.exe"});
    EXPECT_FALSE(ReadUninstallEntry(KEY_WOW64_32KEY, &written));
    EXPECT_FALSE(ReadUninstallEntry(KEY_WOW64_64KEY, &native));
    EXPECT_FALSE(Lists(ProgramsListed(), PRODUCT_NAME "|||"));
    EXPECT_FALSE(PathExists(ProductShortcutPath()));
    EXPECT_TRUE(PathExists(picked + L"\\mine.txt"));
    EXPECT_TRUE(PathExists(other));
    EXPECT_TRUE(PathExists(mine));
}

TEST_F(ProductLife, TheSetupAlwaysInstallsIntoAFolderOfTheProductsOwn)
{
    struct FolderCase {
        std::wstring picked, installed;
    };
    const std::wstring s = scratch_;
    const std::wstring small = ProductNameInCase<wchar_t>(false), capitals = ProductNameInCase<wchar_t>(true);
    std::vector<FolderCase> cases = {
        {s + L"\\Apps", s + L"\\Apps\\" PRODUCT_NAME},
        {s + L"\\Apps\\", s + L"\\Apps\\" PRODUCT_NAME},
        {s + L"\\My Apps\\\\", s + L"\\My Apps\\" PRODUCT_NAME},
        {s + L"\\Tools\\" + small, s + L"\\Tools\\" + small},
        {s + L"\\Tools2\\" + capitals + L"\\", s + L"\\Tools2\\" + capitals},
        {s + L"\\" PRODUCT_NAME " Apps", s + L"\\" PRODUCT_NAME " Apps\\" PRODUCT_NAME},
        {s + L"\\" PRODUCT_NAME "\\Sub", s + L"\\" PRODUCT_NAME "\\Sub\\" PRODUCT_NAME},
        {s + L"\\" + kPickedName, s + L"\\" + kPickedName + L"\\" PRODUCT_NAME},
        // Forward slashes are backslashes, in the files, the entry and the shortcut alike.
        {s + L"/Slashed/Apps/", s + L"\\Slashed\\Apps\\" PRODUCT_NAME},
    };
    for (const FolderCase& folder : cases) {
        SCOPED_TRACE(Utf8(folder.picked));
        Install(L"/S /D=" + folder.picked);
        EntryValues written;
        ASSERT_TRUE(ReadUninstallEntry(KEY_WOW64_32KEY, &written));
        EXPECT_EQ(written[L"InstallLocation"].data, folder.installed);
        EXPECT_EQ(written[L"UninstallString"].data,
                  L"\"" + folder.installed + L"\\remover.exe\" \"" + folder.installed + L"\"");
        EXPECT_TRUE(PathExists(folder.installed + L"\\starter.exe"));
        EXPECT_EQ(ReadShortcut(ProductShortcutPath()).target, folder.installed + L"\\starter.exe");
        ForgetTheProduct();
        WipeTree(folder.installed);
    }
}

// Goes on from the directory page and, once the files are in, presses the
// same button, which then closes the setup; the setup ends with 0.
void FinishInstall(StartedProgram* setup, HWND next)
{
    Click(next);
    bool finished = WaitUntil(
        30000, [&] { return WindowText(next) == L"&Close" && IsWindowEnabled(next); }, 20);
    if (finished)
        Click(next);
    EXPECT_TRUE(finished) << "the install did not finish";
    EXPECT_EQ(WaitForExit(*setup, 20000), 0u);
    CloseProgram(setup);
}

// The folder the user types on the setup's directory page gets the same rule as /D=.
TEST_F(ProductLife, TheFolderPickedOnTheDirectoryPageGetsTheProductsOwn)
{
    const std::wstring picked = scratch_ + L"\\" + kPickedName + L"\\";
    const std::wstring folder = scratch_ + L"\\" + kPickedName + L"\\" PRODUCT_NAME;
    StartedProgram setup = StartProgram(setup_, L"\"" + setup_ + L"\"");
    ASSERT_TRUE(setup.started);
    DirectoryPage page;
    ASSERT_TRUE(OpenDirectoryPage(&setup, L"" PRODUCT_NAME " Setup", &page)) << "no directory page";
    EXPECT_EQ(WindowText(page.edit), ShellFolder(CSIDL_PROGRAM_FILESX86) + L"\\" PRODUCT_NAME);
    TypeText(page.edit, picked);
    EXPECT_EQ(WindowText(page.edit), picked);
    FinishInstall(&setup, page.next);

    EntryValues written;
    ASSERT_TRUE(ReadUninstallEntry(KEY_WOW64_32KEY, &written));
    EXPECT_EQ(written[L"InstallLocation"].data, folder);
    EXPECT_TRUE(PathExists(folder + L"\\starter.exe"));
    EXPECT_EQ(ReadShortcut(ProductShortcutPath()).target, folder + L"\\starter.exe");
}

// The page refuses what /D= refuses, with the reason, and keeps the user on
// it: the folder typed next is installed into, and only that one.
TEST_F(ProductLife, TheDirectoryPageRefusesAFolderThatCannotBeUsed)
{
    std::wstring tooLong = scratch_ + L"\\";
    while (tooLong.size() < 250)
        tooLong += L'a';
    const struct {
        std::wstring typed, reason;
    } refused[] = {
        {scratch_ + L"\\%USERNAME%",
         L"The install folder holds a %: Windows would expand it when the shortcut starts."},
        {tooLong, L"The install folder is too long: its files' paths would reach 260 characters."},
    };
    StartedProgram setup = StartProgram(setup_, L"\"" + setup_ + L"\"");
    ASSERT_TRUE(setup.started);
    DirectoryPage page;
    ASSERT_TRUE(OpenDirectoryPage(&setup, L"" PRODUCT_NAME " Setup", &page)) << "no directory page";
    for (const auto& folder : refused) {
        SCOPED_TRACE(Utf8(folder.typed));
        TypeText(page.edit, folder.typed);
        Click(page.next);
        MessageBoxView box;
        ASSERT_TRUE(WaitForMessageBox(setup, L"" PRODUCT_NAME " Setup", &box)) << "no box";
        EXPECT_TRUE(ReadBoxIcon(&box));
        // The setup's box belongs to its window, where the remover's have no owner.
        EXPECT_TRUE(BoxIs(box, {folder.reason, L"" PRODUCT_NAME " Setup", {IDOK}, BOX_ICON_ERROR, page.window}));
        AnswerBox(box, IDOK);
        EXPECT_EQ(WindowText(page.edit), folder.typed) << "still on the directory page";
    }
    const std::wstring folder = scratch_ + L"\\Apps\\" PRODUCT_NAME;
    TypeText(page.edit, scratch_ + L"\\Apps");
    FinishInstall(&setup, page.next);
    EXPECT_EQ(ReadShortcut(ProductShortcutPath()).target, folder + L"\\starter.exe");
    EXPECT_FALSE(PathExists(scratch_ + L"\\%USERNAME%"));
    EXPECT_FALSE(PathExists(tooLong));
}

TEST_F(ProductLife, TheDefaultFolderIsTheProductsOwnIn32BitProgramFiles)
{
    std::wstring programFiles = ShellFolder(CSIDL_PROGRAM_FILESX86);
    ASSERT_FALSE(programFiles.empty());
    ASSERT_FALSE(IsLink(programFiles));
    const std::wstring folder = programFiles + L"\\" PRODUCT_NAME;
    ASSERT_FALSE(PathExists(folder)) << "left from an earlier run";
    Install(L"/S");
    EntryValues written;
    ASSERT_TRUE(ReadUninstallEntry(KEY_WOW64_32KEY, &written));
    EXPECT_EQ(written[L"InstallLocation"].data, folder);
    EXPECT_TRUE(PathExists(folder + L"\\lib\\app.jar"));

    // Removed by the remover from outside the folder: nothing of it stays.
    std::wstring remover = ProgramPath(L"remover.exe");
    ExpectClosing(RunConfirmed(remover, L"\"" + remover + L"\" " + folder), folder);
    EXPECT_FALSE(PathExists(folder));
    EXPECT_FALSE(PathExists(ProductShortcutPath()));
    EXPECT_TRUE(PathExists(programFiles));
}

}  // namespace
