// The real remover.exe, started with exact UTF-16 command lines; its message
// boxes are read and answered from here. Built once for each code page the
// tests run in (QUORVANE_CODE_PAGE).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "harness.h"
#include "uninstall_entry.h"

namespace {

const wchar_t kProduct[] = L"Quorvane";
const std::wstring kUseControlPanel = L"To remove the Quorvane, use Add/Remove Programs from your Control Panel";
const std::wstring kConfirm = L"Are you sure you want to remove the Quorvane?";
const std::wstring kClosingPrefix = L"To completely remove the Quorvane, you must manually delete the folder:\r\n\r\n";
const std::wstring kKeptPrefix =
    L"The Quorvane was removed from the list of installed programs. Its folder was not deleted, because Windows or "
    L"other programs use it:\r\n\r\n";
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
        ASSERT_EQ(GetACP(), static_cast<UINT>(QUORVANE_CODE_PAGE));
        std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
        area_ = L"remover" + std::to_wstring(QUORVANE_CODE_PAGE);
        scratch_ = FreshScratchFolder(area_ + L"\\" + std::wstring(name.begin(), name.end()));
        remover_ = ProgramPath(L"remover.exe");
        DeleteUninstallEntry(kProduct);
        CreateUninstallEntry(kProduct, L"Quorvane", L"\"" + remover_ + L"\" " + scratch_);
        CreateUninstallEntry(L"Quorvane Tools", L"Quorvane Tools", L"tools.exe");
        CreateUninstallEntry(L"Other", L"Other Product", L"other.exe");
    }

    void TearDown() override
    {
        for (const wchar_t* entry : {kProduct, L"Quorvane Tools", L"Other"})
            DeleteUninstallEntry(entry);
    }

    RemoverRun RunLine(const std::wstring& line, const std::vector<int>& answers,
                       const wchar_t* currentDirectory = NULL, const BoxCheck& check = BoxCheck())
    {
        RemoverRun run;
        StartedProgram remover = StartProgram(remover_, line, NULL, currentDirectory);
        EXPECT_TRUE(remover.started) << "error " << remover.error;
        MessageBoxView box;
        while (remover.started && run.boxes.size() < 5 && WaitForMessageBox(remover, kProduct, &box, 60000)) {
            run.boxes.push_back(box);
            if (check)
                check(box);
            size_t index = run.boxes.size() - 1;
            AnswerBox(box, index < answers.size() ? answers[index] : (box.hasOk ? IDOK : IDNO));
        }
        run.exitCode = WaitForExit(remover, kTimeout);
        CloseProgram(&remover);
        return run;
    }

    RemoverRun Run(const std::wstring& tail, const std::vector<int>& answers, const BoxCheck& check = BoxCheck())
    {
        return RunLine(L"\"" + remover_ + L"\" " + tail, answers, NULL, check);
    }

    // Yes, then the last box; a fresh entry first, so that its removal shows.
    RemoverRun Confirm(const std::wstring& tail)
    {
        CreateUninstallEntry(kProduct, L"Quorvane", L"x");
        return Run(tail, {IDYES, IDOK});
    }

    // A tree that a removal can take whole.
    std::wstring MakeInstallFolder(const std::wstring& path)
    {
        MakeFolder(path + L"\\lib\\ext");
        WriteTextFile(path + L"\\app.jar", "jar");
        WriteTextFile(path + L"\\lib\\util.jar", "jar");
        WriteTextFile(path + L"\\lib\\ext\\more.jar", "jar");
        return path;
    }

    std::wstring area_, scratch_, remover_;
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

void ExpectLastBox(const RemoverRun& run, const std::wstring& prefix, bool icon, const std::wstring& folder)
{
    EXPECT_EQ(run.exitCode, 0u);
    ASSERT_EQ(run.boxes.size(), 2u);
    ExpectConfirmation(run.boxes[0]);
    const MessageBoxView& box = run.boxes[1];
    EXPECT_TRUE(box.text == prefix + folder) << Utf8(box.text.substr(0, 300));
    EXPECT_TRUE(box.hasOk);
    EXPECT_FALSE(box.hasYes || box.hasNo || box.hasCancel);
    EXPECT_EQ(box.hasIcon, icon);
    EXPECT_EQ(box.owner, HWND(NULL));
}

void ExpectClosing(const RemoverRun& run, const std::wstring& folder)
{
    ExpectLastBox(run, kClosingPrefix, false, folder);
}

void ExpectFolderKept(const RemoverRun& run, const std::wstring& folder)
{
    ExpectLastBox(run, kKeptPrefix, true, folder);
}

TEST_F(Remover, WithoutAFolderItOnlyPointsToTheControlPanel)
{
    std::wstring folder = MakeInstallFolder(scratch_ + L"\\app");
    for (const std::wstring& line : {L"\"" + remover_ + L"\"", L"\"" + remover_ + L"\" ", L"\"" + remover_ + L"\" \t  ",
                                     std::wstring(L"remover.exe"), std::wstring(L"remover.exe \t")}) {
        SCOPED_TRACE(Utf8(line));
        RemoverRun run = RunLine(line, {IDOK});
        ASSERT_EQ(run.boxes.size(), 1u);
        ExpectUseControlPanel(run.boxes[0]);
        EXPECT_EQ(run.exitCode, 0u);
        EXPECT_TRUE(UninstallEntryExists(kProduct));
        EXPECT_TRUE(PathExists(folder + L"\\lib\\ext\\more.jar"));
    }
}

TEST_F(Remover, NoChangesNothing)
{
    std::wstring folder = MakeInstallFolder(scratch_ + L"\\app");
    RemoverRun run = Run(folder, {IDNO});
    ASSERT_EQ(run.boxes.size(), 1u);
    ExpectConfirmation(run.boxes[0]);
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_TRUE(PathExists(folder + L"\\lib\\ext\\more.jar"));
    EXPECT_TRUE(UninstallEntryExists(kProduct));
}

TEST_F(Remover, YesRemovesTheTreeAndTheEntryBeforeSayingSo)
{
    std::wstring folder = MakeInstallFolder(scratch_ + L"\\app");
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
    ExpectClosing(run, folder);
    EXPECT_TRUE(checkedAtClosing);
    EXPECT_TRUE(PathExists(scratch_));
    EXPECT_TRUE(UninstallEntryExists(L"Quorvane Tools"));
    EXPECT_TRUE(UninstallEntryExists(L"Other"));
}

TEST_F(Remover, FolderWithBlanksIsTakenWhole)
{
    std::wstring folder = MakeInstallFolder(scratch_ + L"\\Program Files\\Quorvane App");
    MakeInstallFolder(scratch_ + L"\\Program");  // what the path's first word would name
    ExpectClosing(Confirm(folder), folder);
    EXPECT_FALSE(PathExists(folder));
    EXPECT_TRUE(PathExists(scratch_ + L"\\Program\\app.jar"));
}

TEST_F(Remover, ForwardSlashesNameTheSameFolder)
{
    std::wstring folder = MakeInstallFolder(scratch_ + L"\\app");
    std::wstring slashed = folder;
    for (wchar_t& unit : slashed)
        unit = unit == L'\\' ? L'/' : unit;
    ExpectClosing(Confirm(slashed), slashed);
    EXPECT_FALSE(PathExists(folder));
    EXPECT_TRUE(PathExists(scratch_));
}

TEST_F(Remover, MissingQuotedOrRelativeFolderStillRemovesTheEntry)
{
    // The remover runs in <scratch>\cwd; every place an argument could reach holds a canary.
    std::wstring folder = MakeInstallFolder(scratch_ + L"\\app");
    std::wstring cwd = scratch_ + L"\\cwd";
    std::vector<std::wstring> canaries = {L"T:\\qrel\\canary.txt", scratch_ + L"\\canary.txt", cwd + L"\\canary.txt",
                                          cwd + L"\\qrel\\canary.txt", cwd + L"\\qrel\\sub\\canary.txt"};
    for (const std::wstring& canary : canaries) {
        MakeFolder(canary.substr(0, canary.find_last_of(L'\\')));
        WriteTextFile(canary, "must survive");
    }
    for (const std::wstring& argument :
         {scratch_ + L"\\missing", L"\"" + folder, folder + L"\\lib\\nothing\\", std::wstring(L"T:"),
          std::wstring(L"qrel"), std::wstring(L"qrel\\sub"), std::wstring(L"\\qrel"), std::wstring(L"T:qrel"),
          std::wstring(L".\\qrel"), std::wstring(L"\\\\?\\T:\\qrel"), std::wstring(L"\\\\.\\T:\\qrel"),
          std::wstring(L"\\\\server"), std::wstring(L".")}) {
        SCOPED_TRACE(Utf8(argument));
        CreateUninstallEntry(kProduct, L"Quorvane", L"x");
        RemoverRun run = RunLine(L"\"" + remover_ + L"\" " + argument, {IDYES, IDOK}, cwd.c_str());
        ExpectClosing(run, argument);
        EXPECT_FALSE(UninstallEntryExists(kProduct));
        EXPECT_TRUE(PathExists(folder + L"\\lib\\ext\\more.jar"));
        for (const std::wstring& canary : canaries)
            EXPECT_TRUE(PathExists(canary)) << Utf8(canary);
    }
    WipeTree(L"T:\\qrel");
}

TEST_F(Remover, EntryThatCannotBeDeletedPassesInSilence)
{
    std::wstring folder = MakeInstallFolder(scratch_ + L"\\app");
    CreateUninstallEntry(kProduct, L"Quorvane", L"x", true);
    ExpectClosing(Run(folder, {IDYES, IDOK}), folder);
    EXPECT_TRUE(UninstallEntryExists(kProduct));
    EXPECT_FALSE(PathExists(folder));

    DeleteUninstallEntry(kProduct);
    ExpectClosing(Run(folder, {IDYES, IDOK}), folder);
}

TEST_F(Remover, FileThatStaysKeepsTheFolderForTheUser)
{
    std::wstring folder = MakeInstallFolder(scratch_ + L"\\app");
    WriteTextFile(folder + L"\\starter.exe", "in use");
    SetFileAttributesW((folder + L"\\starter.exe").c_str(), FILE_ATTRIBUTE_READONLY);
    ExpectClosing(Confirm(folder), folder);
    EXPECT_TRUE(PathExists(folder + L"\\starter.exe"));
    EXPECT_FALSE(PathExists(folder + L"\\app.jar"));
    EXPECT_FALSE(UninstallEntryExists(kProduct));
}

TEST_F(Remover, LinkToAFolderOutsideKeepsItsFiles)
{
    const std::wstring install = L"T:\\links\\remover\\install";
    ASSERT_TRUE(IsLink(install + L"\\dirlink"))
        << "the link fixture is made on the host before the tests (make-host-fixtures.sh)";
    ExpectClosing(Confirm(install), install);
    EXPECT_TRUE(PathExists(L"T:\\links\\remover\\outside\\keep.txt"));
    EXPECT_TRUE(PathExists(L"T:\\links\\remover\\outside\\deeper\\keep.txt"));
}

TEST_F(Remover, LongArgumentIsShownWhole)
{
    for (size_t length : {size_t{445}, size_t{2000}, size_t{32000}}) {
        SCOPED_TRACE(length);
        std::wstring argument = scratch_ + L"\\";
        argument += std::wstring(length - argument.size(), L'x');
        ExpectClosing(Confirm(argument), argument);
    }
    EXPECT_TRUE(PathExists(scratch_));
}

TEST_F(Remover, LookAlikeNamesNeverReachOutside)
{
    // Best fit would list these as "..\..\Users" and "..\canary.txt"; each
    // points at a canary that must survive.
    std::wstring install = scratch_ + L"\\inst";
    MakeInstallFolder(install);
    MakeFolder(install + L"\\\xff0e\xff0e\xff3c\xff0e\xff0e\xff3cUsers");
    WriteTextFile(install + L"\\\xff0e\xff0e\xff3c\xff0e\xff0e\xff3cUsers\\x.txt", "x");
    WriteTextFile(install + L"\\\xff0e\xff0e\xff3c" L"canary.txt", "x");
    WriteTextFile(install + L"\\a\x2216" L"b\x2215" L"c.txt", "x");
    std::wstring users = L"T:\\" + area_ + L"\\Users";
    MakeFolder(users);
    WriteTextFile(users + L"\\canary.txt", "must survive");
    WriteTextFile(scratch_ + L"\\canary.txt", "must survive");
    ASSERT_TRUE(PathExists(install + L"\\\xff0e\xff0e\xff3c\xff0e\xff0e\xff3cUsers\\x.txt"));
    ASSERT_TRUE(PathExists(install + L"\\\xff0e\xff0e\xff3c" L"canary.txt"));

    ExpectClosing(Confirm(install), install);
    EXPECT_FALSE(PathExists(install));
    EXPECT_TRUE(PathExists(users + L"\\canary.txt"));
    EXPECT_TRUE(PathExists(scratch_ + L"\\canary.txt"));
    WipeTree(users);
}

TEST_F(Remover, EveryNameAndDepthGoes)
{
    std::wstring install = MakeInstallFolder(scratch_ + L"\\inst");
    for (const wchar_t* name : {L"\x0418\x0432\x0430\x043d", L"\x65e5\x672c\x8a9e \x4e2d\x6587", L"\xd83d\xde00\xd840\xdc0b",
                                L"ends in a dot.", L"ends in a blank ", L"con", L"a.b."}) {
        MakeFolder(install + L"\\" + name);
        WriteTextFile(install + L"\\" + name + L"\\" + name, "x");
    }
    std::wstring path = MakeDeepChain(install + L"\\deep", 2500);
    ASSERT_TRUE(PathExists(path + L"\\leaf.txt"));
    ASSERT_TRUE(PathExists(install + L"\\ends in a dot.\\ends in a dot."));
    ASSERT_TRUE(PathExists(install + L"\\\xd83d\xde00\xd840\xdc0b\\\xd83d\xde00\xd840\xdc0b"));
    ExpectClosing(Confirm(install), install);
    EXPECT_FALSE(PathExists(install));
}

TEST_F(Remover, FullwidthFolderIsNotItsPlainTwin)
{
    std::wstring fullwidth = MakeInstallFolder(scratch_ + L"\\\xff31\xff36\\inst");
    std::wstring plain = MakeInstallFolder(scratch_ + L"\\QV\\inst");
    ASSERT_TRUE(PathExists(fullwidth + L"\\lib\\ext\\more.jar"));
    ExpectClosing(Confirm(fullwidth), fullwidth);
    EXPECT_FALSE(PathExists(fullwidth));
    EXPECT_TRUE(PathExists(plain + L"\\lib\\ext\\more.jar"));
}

TEST_F(Remover, RootsAndChangedPathsAreRefusedWithAWarning)
{
    std::wstring install = MakeInstallFolder(scratch_ + L"\\Quorvane");
    WriteTextFile(scratch_ + L"\\canary.txt", "must survive");
    WriteTextFile(L"T:\\quorvane-root-canary.txt", "must survive");
    MakeFolder(scratch_ + L"\\Quorvane.");
    for (const std::wstring& argument :
         {std::wstring(L"T:\\"), std::wstring(L"T:/"), std::wstring(L"t:\\\\"), std::wstring(L"T:\\."),
          std::wstring(L"T:\\.."), install + L"\\..", install + L"\\.", install + L"\\.\\", install + L"\\lib\\..",
          install + L".", install + L" ", scratch_ + L"\\Quorvane.", std::wstring(L"\\\\server\\share"),
          std::wstring(L"\\\\server\\share\\"), std::wstring(L"\\\\server\\share\\q\\..\\..")}) {
        SCOPED_TRACE(Utf8(argument));
        RemoverRun run = Confirm(argument);
        ExpectFolderKept(run, argument);
        EXPECT_FALSE(UninstallEntryExists(kProduct));
        EXPECT_TRUE(PathExists(install + L"\\lib\\ext\\more.jar"));
        EXPECT_TRUE(PathExists(scratch_ + L"\\canary.txt"));
        EXPECT_TRUE(PathExists(L"T:\\quorvane-root-canary.txt"));
    }
    WipeTree(L"T:\\quorvane-root-canary.txt");
}

std::wstring Variable(const wchar_t* name)
{
    wchar_t value[MAX_PATH] = {};
    DWORD length = GetEnvironmentVariableW(name, value, MAX_PATH);
    return length < MAX_PATH ? std::wstring(value, length) : std::wstring();
}

// The folders Windows and other programs use, as this prefix lays them out.
std::vector<std::wstring> SystemFolders()
{
    std::wstring windows = Variable(L"windir"), profile = Variable(L"USERPROFILE"), data = Variable(L"ProgramData");
    std::wstring publicFolder = Variable(L"PUBLIC"), appData = Variable(L"APPDATA"), local = Variable(L"LOCALAPPDATA");
    std::wstring menu = appData + L"\\Microsoft\\Windows\\Start Menu";
    std::wstring commonMenu = data + L"\\Microsoft\\Windows\\Start Menu";
    std::wstring temp = Variable(L"TEMP");
    while (!temp.empty() && temp.back() == L'\\')
        temp.pop_back();
    return {windows, windows + L"\\system32", windows + L"\\syswow64", Variable(L"ProgramFiles"),
            Variable(L"ProgramW6432"), Variable(L"CommonProgramFiles"), Variable(L"CommonProgramW6432"), data,
            profile.substr(0, profile.find_last_of(L'\\')), publicFolder, profile, profile + L"\\Desktop",
            profile + L"\\Documents", profile + L"\\Downloads", profile + L"\\Music", profile + L"\\Pictures",
            profile + L"\\Videos", profile + L"\\Favorites", profile + L"\\Saved Games", appData, local,
            local + L"Low", menu, menu + L"\\Programs\\Startup", appData + L"\\Microsoft\\Windows\\Templates",
            publicFolder + L"\\Desktop", publicFolder + L"\\Documents", commonMenu, temp};
}

TEST_F(Remover, FoldersThatWindowsAndOtherProgramsUseAreRefused)
{
    int refused = 0;
    for (const std::wstring& folder : SystemFolders()) {
        if (folder.size() < 4 || !PathExists(folder))
            continue;
        SCOPED_TRACE(Utf8(folder));
        // Aimed only at folders of the prefix's own, never at a link out of it.
        ASSERT_FALSE(IsLink(folder)) << "a link out of the prefix";
        std::wstring canary = folder + L"\\quorvane-canary.txt";
        WriteTextFile(canary, "must survive");
        ASSERT_TRUE(PathExists(canary));
        std::wstring shown = folder;
        for (wchar_t& unit : shown)
            unit = static_cast<wchar_t>(towupper(unit));
        RemoverRun run = Confirm(shown + L"\\");
        ExpectFolderKept(run, shown + L"\\");
        EXPECT_FALSE(UninstallEntryExists(kProduct));
        EXPECT_TRUE(PathExists(canary));
        DeleteFileW(LongPath(canary).c_str());
        ++refused;
    }
    EXPECT_GE(refused, 20);
}

TEST_F(Remover, LinkToDocumentsIsRefusedLikeDocuments)
{
    const std::wstring link = L"T:\\links\\documents";
    ASSERT_TRUE(IsLink(link)) << "the link fixture is made on the host before the tests (make-host-fixtures.sh)";
    std::wstring canary = Variable(L"USERPROFILE") + L"\\Documents\\quorvane-canary.txt";
    ASSERT_FALSE(IsLink(Variable(L"USERPROFILE") + L"\\Documents"));
    WriteTextFile(canary, "must survive");
    ExpectFolderKept(Confirm(link), link);
    EXPECT_TRUE(PathExists(canary));
    DeleteFileW(LongPath(canary).c_str());
}

TEST_F(Remover, FoldersBelowThoseAreRemovedAsBefore)
{
    for (const std::wstring& parent : {Variable(L"ProgramFiles"), Variable(L"APPDATA")}) {
        ASSERT_FALSE(IsLink(parent));
        std::wstring folder = MakeInstallFolder(parent + L"\\Quorvane");
        WriteTextFile(parent + L"\\quorvane-canary.txt", "must survive");
        ExpectClosing(Confirm(folder), folder);
        EXPECT_FALSE(PathExists(folder));
        EXPECT_TRUE(PathExists(parent + L"\\quorvane-canary.txt"));
        DeleteFileW(LongPath(parent + L"\\quorvane-canary.txt").c_str());
    }
}

}  // namespace
