// The real remover.exe, started with exact UTF-16 command lines; its message
// boxes are read and answered from here. Built once for each code page the
// tests run in (QUORVANE_CODE_PAGE).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../product_name.h"
#include "exit_codes.h"
#include "harness.h"
#include "remover_fixture.h"
#include "uninstall_entry.h"

namespace {

class Remover : public RemoverTest {
protected:
    Remover()
        : RemoverTest(L"remover")
    {
    }

    void SetUp() override
    {
        RemoverTest::SetUp();
        if (HasFatalFailure())
            return;
        DeleteUninstallEntry(kProductName);
        ASSERT_TRUE(CreateUninstallEntry(kProductName, kProductName, RemoverLine(scratch_)));
        ASSERT_TRUE(CreateUninstallEntry(L"" PRODUCT_NAME " Tools", L"" PRODUCT_NAME " Tools", L"tools.exe"));
        ASSERT_TRUE(CreateUninstallEntry(L"Other", L"Other Product", L"other.exe"));
    }

    void TearDown() override
    {
        for (const wchar_t* entry : {kProductName, L"" PRODUCT_NAME " Tools", L"Other"})
            DeleteUninstallEntry(entry);
    }

    BoxedRun RunLine(const std::wstring& line, const std::vector<int>& answers, const wchar_t* currentDirectory = NULL,
                     const BoxCheck& check = BoxCheck())
    {
        BoxScript script;
        script.answers = answers;
        script.currentDirectory = currentDirectory;
        script.check = check;
        return RunAnswering(remover_, line, script);
    }

    // For tests that care only about what follows the program name. The tail may hold more than a
    // folder, as in "/S " + install for a silent run.
    BoxedRun Run(const std::wstring& tail, const std::vector<int>& answers, const BoxCheck& check = BoxCheck())
    {
        return RunLine(RemoverLine(tail), answers, NULL, check);
    }

    // A run that showed this one box and ended with 0, the entry and the
    // install tree in folder as they were.
    void ExpectOneBoxAndNothingChanged(const BoxedRun& run, void (*expectBox)(const MessageBoxView&),
                                       const std::wstring& folder)
    {
        ASSERT_EQ(run.boxes.size(), 1u);
        expectBox(run.boxes[0]);
        EXPECT_EQ(run.exitCode, 0u);
        EXPECT_TRUE(UninstallEntryExists(kProductName));
        EXPECT_TRUE(HoldsInstallTree(folder));
    }

    // Yes, then the last box; a fresh entry first, so that its removal shows.
    BoxedRun Confirm(const std::wstring& tail)
    {
        EXPECT_TRUE(CreateUninstallEntry(kProductName, kProductName, L"x"));
        EXPECT_TRUE(UninstallEntryExists(kProductName)) << "no entry to remove";
        return Run(tail, {IDYES, IDOK});
    }
};

TEST_F(Remover, WithoutAFolderItOnlyPointsToTheControlPanel)
{
    std::wstring folder = MakeInstallFolder(scratch_ + L"\\app");
    ASSERT_TRUE(HoldsInstallTree(folder));
    for (const std::wstring& line : {L"\"" + remover_ + L"\"", L"\"" + remover_ + L"\" ", L"\"" + remover_ + L"\" \t  ",
                                     std::wstring(L"remover.exe"), std::wstring(L"remover.exe \t")}) {
        SCOPED_TRACE(Utf8(line));
        ExpectOneBoxAndNothingChanged(RunLine(line, {IDOK}), ExpectUseControlPanelBox, folder);
    }
}

TEST_F(Remover, NoChangesNothing)
{
    std::wstring folder = MakeInstallFolder(scratch_ + L"\\app");
    ASSERT_TRUE(HoldsInstallTree(folder));
    ExpectOneBoxAndNothingChanged(Run(folder, {IDNO}), ExpectConfirmationBox, folder);
}

TEST_F(Remover, YesRemovesTheTreeAndTheEntryBeforeSayingSo)
{
    std::wstring folder = MakeInstallFolder(scratch_ + L"\\app");
    ASSERT_TRUE(HoldsInstallTree(folder));
    bool checkedAtClosing = false;
    BoxedRun run = Run(folder, {IDYES, IDOK}, [&](const MessageBoxView& box) {
        if (box.text == kConfirm) {
            EXPECT_TRUE(PathExists(folder));
            EXPECT_TRUE(UninstallEntryExists(kProductName));
        } else {
            checkedAtClosing = true;
            EXPECT_FALSE(PathExists(folder));
            EXPECT_FALSE(UninstallEntryExists(kProductName));
        }
    });
    ExpectClosing(run, folder);
    EXPECT_TRUE(checkedAtClosing);
    EXPECT_TRUE(PathExists(scratch_));
    EXPECT_TRUE(UninstallEntryExists(L"" PRODUCT_NAME " Tools"));
    EXPECT_TRUE(UninstallEntryExists(L"Other"));
}

TEST_F(Remover, FolderWithBlanksIsTakenWhole)
{
    std::wstring folder = MakeInstallFolder(scratch_ + L"\\Program Files\\" PRODUCT_NAME " App");
    std::wstring firstWord = MakeInstallFolder(scratch_ + L"\\Program");  // what the path's first word would name
    ASSERT_TRUE(HoldsInstallTree(folder));
    ASSERT_TRUE(HoldsInstallTree(firstWord));
    ExpectClosing(Confirm(folder), folder);
    EXPECT_FALSE(PathExists(folder));
    EXPECT_FALSE(UninstallEntryExists(kProductName));
    EXPECT_TRUE(HoldsInstallTree(firstWord));
}

TEST_F(Remover, ForwardSlashesNameTheSameFolder)
{
    std::wstring folder = MakeInstallFolder(scratch_ + L"\\app");
    ASSERT_TRUE(HoldsInstallTree(folder));
    std::wstring slashed = folder;
    for (wchar_t& unit : slashed)
        unit = unit == L'\\' ? L'/' : unit;
    ExpectClosing(Confirm(slashed), slashed);
    EXPECT_FALSE(PathExists(folder));
    EXPECT_FALSE(UninstallEntryExists(kProductName));
    EXPECT_TRUE(PathExists(scratch_));
}

TEST_F(Remover, MissingQuotedOrRelativeFolderStillRemovesTheEntry)
{
    // The remover runs in <scratch>\cwd; every place an argument could reach holds a canary.
    std::wstring folder = MakeInstallFolder(scratch_ + L"\\app");
    std::wstring cwd = scratch_ + L"\\cwd";
    std::vector<std::wstring> canaries = {L"T:\\qrel\\canary.txt", scratch_ + L"\\canary.txt", cwd + L"\\canary.txt",
                                          cwd + L"\\qrel\\canary.txt", cwd + L"\\qrel\\sub\\canary.txt"};
    ASSERT_TRUE(HoldsInstallTree(folder));
    for (const std::wstring& canary : canaries) {
        ASSERT_TRUE(MakeFolder(canary.substr(0, canary.find_last_of(L'\\'))));
        ASSERT_TRUE(WriteTextFile(canary, "must survive"));
    }
    for (const std::wstring& argument :
         {scratch_ + L"\\missing", L"\"" + folder, folder + L"\\lib\\nothing\\", std::wstring(L"T:"),
          std::wstring(L"qrel"), std::wstring(L"qrel\\sub"), std::wstring(L"\\qrel"), std::wstring(L"T:qrel"),
          std::wstring(L".\\qrel"), std::wstring(L"\\\\?\\T:\\qrel"), std::wstring(L"\\\\.\\T:\\qrel"),
          std::wstring(L"\\\\server"), std::wstring(L".")}) {
        SCOPED_TRACE(Utf8(argument));
        ASSERT_TRUE(CreateUninstallEntry(kProductName, kProductName, L"x"));
        ASSERT_TRUE(UninstallEntryExists(kProductName));
        BoxedRun run = RunLine(L"\"" + remover_ + L"\" " + argument, {IDYES, IDOK}, cwd.c_str());
        ExpectClosing(run, argument);
        EXPECT_FALSE(UninstallEntryExists(kProductName));
        EXPECT_TRUE(HoldsInstallTree(folder));
        for (const std::wstring& canary : canaries)
            EXPECT_TRUE(PathExists(canary)) << Utf8(canary);
    }
    WipeTree(L"T:\\qrel");
}

TEST_F(Remover, EntryThatCannotBeDeletedPassesInSilence)
{
    std::wstring folder = MakeInstallFolder(scratch_ + L"\\app");
    ASSERT_TRUE(HoldsInstallTree(folder));
    ASSERT_TRUE(CreateUninstallEntry(kProductName, kProductName, L"x", true));
    ExpectClosing(Run(folder, {IDYES, IDOK}), folder);
    EXPECT_TRUE(UninstallEntryExists(kProductName));
    EXPECT_FALSE(PathExists(folder));

    DeleteUninstallEntry(kProductName);
    ASSERT_FALSE(UninstallEntryExists(kProductName));
    ExpectClosing(Run(folder, {IDYES, IDOK}), folder);
}

TEST_F(Remover, FileThatStaysKeepsTheFolderForTheUser)
{
    std::wstring folder = MakeInstallFolder(scratch_ + L"\\app");
    ASSERT_TRUE(WriteTextFile(folder + L"\\starter.exe", "in use"));
    ASSERT_TRUE(SetFileAttributesW((folder + L"\\starter.exe").c_str(), FILE_ATTRIBUTE_READONLY));
    ASSERT_TRUE(HoldsInstallTree(folder));
    ExpectClosing(Confirm(folder), folder);
    EXPECT_TRUE(PathExists(folder + L"\\starter.exe"));
    EXPECT_FALSE(PathExists(folder + L"\\app.jar"));
    EXPECT_FALSE(UninstallEntryExists(kProductName));
}

// The attributes are those of the path itself and not of a link's target, so a link to a folder
// carries the reparse flag and is turned down. A path that does not exist gives false as well.
bool IsPlainFolder(const std::wstring& path)
{
    DWORD attributes = GetFileAttributesW(LongPath(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)
        && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// The files the host put in a link fixture's folder outside (make-host-fixtures.sh).
std::vector<std::wstring> KeptOutside(const std::wstring& outside)
{
    return {outside + L"\\keep.txt", outside + L"\\deeper\\keep.txt"};
}

// The link fixture as the host made it: link leads to outside, a plain folder with its files.
void AssertLinkFixture(const std::wstring& link, const std::wstring& outside)
{
    ASSERT_TRUE(IsLink(link)) << "the link fixture is made on the host before the tests (make-host-fixtures.sh)";
    ASSERT_TRUE(IsPlainFolder(outside));
    for (const std::wstring& file : KeptOutside(outside))
        ASSERT_TRUE(PathExists(file)) << Utf8(file);
    ASSERT_TRUE(PathExists(link + L"\\keep.txt")) << "the link does not lead to the outside folder";
}

// The folder outside stays a plain folder with everything in it.
void ExpectOutsideWhole(const std::wstring& outside)
{
    EXPECT_TRUE(IsPlainFolder(outside));
    EXPECT_TRUE(IsPlainFolder(outside + L"\\deeper"));
    for (const std::wstring& file : KeptOutside(outside))
        EXPECT_TRUE(PathExists(file)) << Utf8(file);
}

TEST_F(Remover, LinkToAFolderOutsideKeepsItsFiles)
{
    const std::wstring install = L"T:\\links\\remover\\install", link = install + L"\\dirlink";
    const std::wstring outside = L"T:\\links\\remover\\outside";
    ASSERT_NO_FATAL_FAILURE(AssertLinkFixture(link, outside));

    ExpectClosing(Confirm(install), install);
    EXPECT_FALSE(UninstallEntryExists(kProductName));
    ExpectOutsideWhole(outside);
    // The link is removed as a link or stays one (Wine can never remove a
    // link as a link): if it is there, it still leads to those files.
    if (GetFileAttributesW(LongPath(link).c_str()) != INVALID_FILE_ATTRIBUTES) {
        EXPECT_TRUE(IsLink(link));
        EXPECT_TRUE(PathExists(link + L"\\keep.txt"));
    }
}

// The install folder itself a link to a folder outside: Wine's handle holds
// the folder outside, which shows no link; only where the handle sits tells.
// Never walked, asked or silent; silent, it is a refusal and the entry stays.
// Also a link named as its sibling in another case, to that sibling: under
// Wine both are entries, so the name the handle sits at must be the typed one
// exactly, case and all; and a link to a sibling whose name begins with its
// own, which a match of the name's units alone would take.
TEST_F(Remover, InstallFolderThatIsALinkIsNeverWalked)
{
    const std::wstring root = L"T:\\links\\install-link" + std::to_wstring(QUORVANE_CODE_PAGE);
    const struct {
        const char* what;
        std::wstring install, outside;
    } cases[] = {
        {"a link to a folder outside", root + L"\\parent\\" PRODUCT_NAME, root + L"\\outside"},
        {"a link to its sibling of the same name in another case",
         root + L"\\sibling\\" + ProductNameInCase<wchar_t>(false), root + L"\\sibling\\" PRODUCT_NAME},
        {"a link to its sibling whose name begins with its own", root + L"\\longer\\" PRODUCT_NAME,
         root + L"\\longer\\" PRODUCT_NAME "-old"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::wstring install = c.install, outside = c.outside;
        for (bool silent : {false, true}) {
            SCOPED_TRACE(silent ? "silent" : "asked");
            ASSERT_NO_FATAL_FAILURE(AssertLinkFixture(install, outside));
            ASSERT_TRUE(CreateUninstallEntry(kProductName, kProductName, L"x"));
            if (silent) {
                BoxedRun run = Run(L"/S " + install, {});
                EXPECT_TRUE(run.boxes.empty());
                EXPECT_EQ(run.exitCode, static_cast<DWORD>(SILENT_REFUSED));
                EXPECT_TRUE(UninstallEntryExists(kProductName));
            } else {
                ExpectClosing(Confirm(install), install);
                EXPECT_FALSE(UninstallEntryExists(kProductName));
            }
            ExpectOutsideWhole(outside);
            // Wine can never remove a link as a link: it stays, leading there.
            EXPECT_TRUE(IsLink(install));
        }
    }
}

TEST_F(Remover, LongArgumentIsShownWhole)
{
    for (size_t length : {size_t{445}, size_t{2000}, size_t{32000}}) {
        SCOPED_TRACE(length);
        std::wstring argument = scratch_ + L"\\";
        argument += std::wstring(length - argument.size(), L'x');
        ExpectClosing(Confirm(argument), argument);
        EXPECT_FALSE(UninstallEntryExists(kProductName));
    }
    EXPECT_TRUE(PathExists(scratch_));
}

TEST_F(Remover, LookAlikeNamesNeverReachOutside)
{
    // Best fit would list these as "..\..\Users" and "..\canary.txt"; each
    // points at a canary that must survive.
    std::wstring install = scratch_ + L"\\inst";
    MakeInstallFolder(install);
    ASSERT_TRUE(HoldsInstallTree(install));
    ASSERT_TRUE(MakeFolder(install + L"\\\xff0e\xff0e\xff3c\xff0e\xff0e\xff3cUsers"));
    ASSERT_TRUE(WriteTextFile(install + L"\\\xff0e\xff0e\xff3c\xff0e\xff0e\xff3cUsers\\x.txt", "x"));
    ASSERT_TRUE(WriteTextFile(install
                                  + L"\\\xff0e\xff0e\xff3c"
                                    L"canary.txt",
                              "x"));
    ASSERT_TRUE(WriteTextFile(install
                                  + L"\\a\x2216"
                                    L"b\x2215"
                                    L"c.txt",
                              "x"));
    std::wstring users = L"T:\\" + area_ + L"\\Users";
    ASSERT_TRUE(MakeFolder(users));
    ASSERT_TRUE(WriteTextFile(users + L"\\canary.txt", "must survive"));
    ASSERT_TRUE(WriteTextFile(scratch_ + L"\\canary.txt", "must survive"));
    ASSERT_TRUE(PathExists(install + L"\\\xff0e\xff0e\xff3c\xff0e\xff0e\xff3cUsers\\x.txt"));
    ASSERT_TRUE(PathExists(install
                           + L"\\\xff0e\xff0e\xff3c"
                             L"canary.txt"));

    ExpectClosing(Confirm(install), install);
    EXPECT_FALSE(PathExists(install));
    EXPECT_TRUE(PathExists(users + L"\\canary.txt"));
    EXPECT_TRUE(PathExists(scratch_ + L"\\canary.txt"));
    WipeTree(users);
}

TEST_F(Remover, EveryNameAndDepthGoes)
{
    std::wstring install = MakeInstallFolder(scratch_ + L"\\inst");
    for (const wchar_t* name : {L"\x0418\x0432\x0430\x043d", L"\x65e5\x672c\x8a9e \x4e2d\x6587",
                                L"\xd83d\xde00\xd840\xdc0b", L"ends in a dot.", L"ends in a blank ", L"con", L"a.b."}) {
        ASSERT_TRUE(MakeFolder(install + L"\\" + name)) << Utf8(name);
        ASSERT_TRUE(WriteTextFile(install + L"\\" + name + L"\\" + name, "x")) << Utf8(name);
    }
    ASSERT_TRUE(HoldsInstallTree(install));
    std::wstring path = MakeDeepChain(install + L"\\deep", 2500);
    ASSERT_TRUE(PathExists(path + L"\\leaf.txt"));
    ASSERT_TRUE(PathExists(install + L"\\ends in a dot.\\ends in a dot."));
    ASSERT_TRUE(PathExists(install + L"\\\xd83d\xde00\xd840\xdc0b\\\xd83d\xde00\xd840\xdc0b"));
    ExpectClosing(Confirm(install), install);
    EXPECT_FALSE(PathExists(install));
}

// A path narrowed to a code page could turn the fullwidth letters into plain "QV" and remove the
// other tree, leaving the one that was named.
TEST_F(Remover, FullwidthFolderIsNotItsPlainTwin)
{
    std::wstring fullwidth = MakeInstallFolder(scratch_ + L"\\\xff31\xff36\\inst");
    std::wstring plain = MakeInstallFolder(scratch_ + L"\\QV\\inst");
    ASSERT_TRUE(HoldsInstallTree(fullwidth));
    ASSERT_TRUE(HoldsInstallTree(plain));
    ExpectClosing(Confirm(fullwidth), fullwidth);
    EXPECT_FALSE(PathExists(fullwidth));
    EXPECT_TRUE(PathExists(plain + L"\\lib\\ext\\more.jar"));
}

TEST_F(Remover, RootsAndChangedPathsAreRefusedWithAWarning)
{
    std::wstring install = MakeInstallFolder(scratch_ + L"\\" PRODUCT_NAME);
    ASSERT_TRUE(HoldsInstallTree(install));
    ASSERT_TRUE(WriteTextFile(scratch_ + L"\\canary.txt", "must survive"));
    ASSERT_TRUE(WriteTextFile(L"T:\\quorvane-root-canary.txt", "must survive"));
    ASSERT_TRUE(MakeFolder(scratch_ + L"\\" PRODUCT_NAME "."));
    for (const std::wstring& argument :
         {std::wstring(L"T:\\"), std::wstring(L"T:/"), std::wstring(L"t:\\\\"), std::wstring(L"T:\\."),
          std::wstring(L"T:\\.."), install + L"\\..", install + L"\\.", install + L"\\.\\", install + L"\\lib\\..",
          install + L".", install + L" ", scratch_ + L"\\" PRODUCT_NAME ".", std::wstring(L"\\\\server\\share"),
          std::wstring(L"\\\\server\\share\\"), std::wstring(L"\\\\server\\share\\q\\..\\..")}) {
        SCOPED_TRACE(Utf8(argument));
        BoxedRun run = Confirm(argument);
        ExpectFolderKept(run, argument);
        EXPECT_FALSE(UninstallEntryExists(kProductName));
        EXPECT_TRUE(HoldsInstallTree(install));
        EXPECT_TRUE(PathExists(scratch_ + L"\\canary.txt"));
        EXPECT_TRUE(PathExists(L"T:\\quorvane-root-canary.txt"));
    }
    WipeTree(L"T:\\quorvane-root-canary.txt");
}

// The folders Windows and other programs use, as this prefix lays them out:
// those deep in the profile first, the Windows folder last, so that a faulty
// remover, which the test stops at the first folder it walks, does the least
// harm to the prefix.
std::vector<std::wstring> SystemFolders()
{
    std::wstring windows = Variable(L"windir"), profile = Variable(L"USERPROFILE"), data = Variable(L"ProgramData");
    std::wstring publicFolder = Variable(L"PUBLIC"), appData = Variable(L"APPDATA"), local = Variable(L"LOCALAPPDATA");
    std::wstring menu = appData + L"\\Microsoft\\Windows\\Start Menu";
    std::wstring commonMenu = data + L"\\Microsoft\\Windows\\Start Menu";
    std::wstring temp = Variable(L"TEMP");
    while (!temp.empty() && temp.back() == L'\\')
        temp.pop_back();
    return {profile + L"\\Desktop",
            profile + L"\\Documents",
            profile + L"\\Downloads",
            profile + L"\\Music",
            profile + L"\\Pictures",
            profile + L"\\Videos",
            profile + L"\\Favorites",
            profile + L"\\Saved Games",
            appData + L"\\Microsoft\\Windows\\Templates",
            menu + L"\\Programs\\Startup",
            menu,
            temp,
            local + L"Low",
            local,
            appData,
            publicFolder + L"\\Desktop",
            publicFolder + L"\\Documents",
            commonMenu,
            data,
            publicFolder,
            profile,
            profile.substr(0, profile.find_last_of(L'\\')),
            Variable(L"CommonProgramFiles"),
            Variable(L"CommonProgramW6432"),
            Variable(L"ProgramFiles"),
            Variable(L"ProgramW6432"),
            windows + L"\\syswow64",
            windows + L"\\system32",
            windows};
}

// A folder of the prefix's own drive, not a link out of it.
bool IsPrefixFolder(const std::wstring& folder)
{
    // A length above 3 shuts out the bare root "C:\" and also makes the index and the compare
    // valid for short or empty strings.
    return folder.size() > 3 && (folder[0] == L'C' || folder[0] == L'c') && folder.compare(1, 2, L":\\") == 0
        && !IsLink(folder);
}

TEST_F(Remover, LinkToDocumentsIsRefusedLikeDocuments)
{
    const std::wstring link = L"T:\\links\\documents", documents = Variable(L"USERPROFILE") + L"\\Documents";
    // An earlier faulty run may have deleted Documents, which leaves the link
    // leading nowhere: made again, so that this test fails at its check.
    if (!PathExists(documents)) {
        ASSERT_TRUE(MakeFolder(documents));
    }
    ASSERT_TRUE(IsPrefixFolder(documents));
    ASSERT_TRUE(IsLink(link)) << "the link fixture is made on the host before the tests (make-host-fixtures.sh)";
    std::wstring canary;
    ASSERT_NO_FATAL_FAILURE(PlaceCanary(documents, &canary));
    ASSERT_TRUE(PathExists(link + L"\\quorvane-canary.txt")) << "the link does not lead to Documents";
    ExpectFolderKept(Confirm(link), link);
    EXPECT_FALSE(UninstallEntryExists(kProductName));
    EXPECT_TRUE(PathExists(canary));
    EXPECT_TRUE(IsPrefixFolder(documents));
    EXPECT_TRUE(DeleteFileW(LongPath(canary).c_str()));
}

TEST_F(Remover, FoldersThatWindowsAndOtherProgramsUseAreRefused)
{
    // Every folder of the list is there before the remover is aimed at it: one
    // that this prefix lacks, or that an earlier faulty run deleted, is made
    // (empty) first, so none is ever skipped and one faulty run cannot hide
    // another. The first folder that is not refused ends the test, so that a
    // faulty remover walks one folder at most.
    std::vector<std::wstring> folders = SystemFolders();
    ASSERT_EQ(folders.size(), 29u);
    size_t refused = 0;
    for (const std::wstring& folder : folders) {
        SCOPED_TRACE(Utf8(folder));
        ASSERT_TRUE(folder.size() > 3 && folder.compare(1, 2, L":\\") == 0) << "a folder this prefix does not name";
        if (!PathExists(folder)) {
            ASSERT_TRUE(MakeFolder(folder));
        }
        // Aimed only at folders of the prefix's own, never at a link out of it.
        ASSERT_TRUE(IsPrefixFolder(folder)) << "a link, or a folder outside the prefix";
        std::wstring canary;
        ASSERT_NO_FATAL_FAILURE(PlaceCanary(folder, &canary));
        std::wstring shown = folder;
        for (wchar_t& unit : shown)
            unit = static_cast<wchar_t>(towupper(unit));
        BoxedRun run = Confirm(shown + L"\\");
        ExpectFolderKept(run, shown + L"\\");
        EXPECT_FALSE(UninstallEntryExists(kProductName));
        EXPECT_TRUE(PathExists(canary));
        ASSERT_FALSE(HasFailure()) << "stopped at the first folder not refused";
        EXPECT_TRUE(DeleteFileW(LongPath(canary).c_str()));
        ++refused;
    }
    EXPECT_EQ(refused, folders.size());
}

TEST_F(Remover, FoldersBelowThoseAreRemovedAsBefore)
{
    for (const std::wstring& parent : {Variable(L"ProgramFiles"), Variable(L"APPDATA")}) {
        SCOPED_TRACE(Utf8(parent));
        ASSERT_TRUE(IsPrefixFolder(parent));
        std::wstring folder = MakeInstallFolder(parent + L"\\" PRODUCT_NAME);
        ASSERT_TRUE(HoldsInstallTree(folder));
        std::wstring canary;
        ASSERT_NO_FATAL_FAILURE(PlaceCanary(parent, &canary));
        ExpectClosing(Confirm(folder), folder);
        EXPECT_FALSE(PathExists(folder));
        EXPECT_FALSE(UninstallEntryExists(kProductName));
        EXPECT_TRUE(PathExists(canary));
        EXPECT_TRUE(DeleteFileW(LongPath(canary).c_str()));
    }
}

}  // namespace
