// The setup as a packager ships it (tests/wine/support/make-test-setups.sh builds one
// per case): the product's identity in the entry, upgrades in place and
// downgrades, class paths of any length, a bundled Java, install folders
// that cannot be used, and failures that leave nothing saying the product is
// installed. Every setup is started with an exact command line.
#include <windows.h>
#include <gtest/gtest.h>
#include <shlobj.h>
#include <winnetwk.h>

#include <algorithm>
#include <string>
#include <vector>

#include "exit_codes.h"
#include "harness.h"
#include "probe_record.h"
#include "product.h"
#include "product_life.h"
#include "setup_shortcut.h"

namespace {

std::wstring TestSetup(const std::wstring& name)
{
    return ProgramPath((L"test-setups\\" + name + L".exe").c_str());
}

std::string FileText(const std::wstring& path)
{
    std::string text;
    return ReadTextFile(path, &text) ? text : "<missing>";
}

std::wstring EntryValue(const wchar_t* name)
{
    EntryValues values;
    return ReadUninstallEntry(KEY_WOW64_32KEY, &values) && values.count(name) ? values[name].data : L"<none>";
}

bool EntryExists()
{
    EntryValues values;
    return ReadUninstallEntry(KEY_WOW64_32KEY, &values) || ReadUninstallEntry(KEY_WOW64_64KEY, &values);
}

const DWORD kInstalled = 0, kFailed = 2, kFolderRefused = 3, kLineRefused = 3, kArgumentTooLong = 4,
            kNewerInstalled = 5, kOldFilesStayed = 6, kFilesInUse = 6, kNotReplaceable = 7, kAnotherSetupRuns = 1618;

class PackagedSetup : public testing::Test {
protected:
    void SetUp() override
    {
        std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
        scratch_ = FreshScratchFolder(L"setup\\" + std::wstring(name.begin(), name.end()));
        ASSERT_FALSE(scratch_.empty());
        for (const wchar_t* setup : {L"v1", L"v2", L"v2-stuck", L"jars40", L"bundled", L"folder-entries", L"edge",
                                     L"readonly", L"wildcard", L"corrupted"})
            ASSERT_TRUE(PathExists(TestSetup(setup))) << Utf8(setup) << " is built next to the programs";
        ForgetTheProduct();
        programFilesFolder_ = ShellFolder(CSIDL_PROGRAM_FILESX86) + L"\\" PRODUCT_NAME;
        ASSERT_FALSE(PathExists(programFilesFolder_)) << "left from an earlier run";
    }

    void TearDown() override
    {
        ForgetTheProduct();
        if (PathExists(programFilesFolder_)) {
            ADD_FAILURE() << "something was installed into the default folder";
            WipeTree(programFilesFolder_);
        }
    }

    void ForgetTheProduct()
    {
        DeleteProductEntry(KEY_WOW64_32KEY);
        DeleteProductEntry(KEY_WOW64_64KEY);
        DeleteFileW(ProductShortcutPath().c_str());
        ASSERT_FALSE(EntryExists());
        ASSERT_FALSE(PathExists(ProductShortcutPath()));
    }

    DWORD Run(const std::wstring& setup, const std::wstring& options)
    {
        bool showedWindow = true;
        DWORD code = RunSetup(TestSetup(setup), options, &showedWindow);
        EXPECT_FALSE(showedWindow) << "a silent setup shows nothing";
        return code;
    }

    // Nothing anywhere says the product is installed.
    void ExpectNotInstalled()
    {
        EXPECT_FALSE(EntryExists());
        EXPECT_FALSE(PathExists(ProductShortcutPath()));
        EXPECT_FALSE(Lists(ProgramsListed(), PRODUCT_NAME "|||"));
    }

    std::wstring scratch_, programFilesFolder_;
};

// A probe as javaw.exe on the path, recording into record, for a start
// from the shortcut; the variables come back when it goes out of scope.
class JavaOnPath {
public:
    JavaOnPath(const std::wstring& folder, const std::wstring& record)
        : path_(L"PATH")
        , classpath_(L"classpath")
        , probe_(L"QUORVANE_PROBE_RECORD")
    {
        ready = MakeFolder(folder)
            && CopyFileW(ProgramPath(L"probe.exe").c_str(), (folder + L"\\javaw.exe").c_str(), FALSE);
        SetEnvironmentVariableW(L"PATH", (folder + L";" + path_.value()).c_str());
        SetEnvironmentVariableW(L"classpath", NULL);
        SetEnvironmentVariableW(L"QUORVANE_PROBE_RECORD", record.c_str());
    }
    bool ready = false;

private:
    SavedVariable path_, classpath_, probe_;
};

TEST_F(PackagedSetup, TheEntryCarriesTheProductsIdentity)
{
    const std::wstring folder = scratch_ + L"\\Apps\\" PRODUCT_NAME;
    std::wstring dayBefore = LocalDate();
    ASSERT_EQ(Run(L"v1", L"/S /D=" + scratch_ + L"\\Apps"), kInstalled);
    std::wstring dayAfter = LocalDate();

    EntryValues entry;
    ASSERT_TRUE(ReadUninstallEntry(KEY_WOW64_32KEY, &entry));
    EXPECT_EQ(entry[L"DisplayVersion"].data, L"1.0");
    EXPECT_EQ(entry[L"Publisher"].data, L"" PRODUCT_NAME " Test Works");
    EXPECT_EQ(entry[L"URLInfoAbout"].data, L"https://quorvane.test/help");
    EXPECT_EQ(entry[L"HelpLink"].data, L"https://quorvane.test/help");
    EXPECT_TRUE(entry[L"InstallDate"].data == dayBefore || entry[L"InstallDate"].data == dayAfter)
        << Utf8(entry[L"InstallDate"].data);
    for (const wchar_t* name : {L"DisplayVersion", L"Publisher", L"URLInfoAbout", L"HelpLink", L"InstallDate"})
        EXPECT_EQ(entry[name].type, static_cast<DWORD>(REG_SZ)) << Utf8(name);
    EXPECT_EQ(entry[L"InstallLocation"].data, folder);
    // A folder on a local drive has no share name (ERROR_NOT_CONNECTED, as
    // WNetGetUniversalName documents for a path that is not on a network
    // drive): the commands name it as installed. Only Windows has mapped
    // network drives, where they name the share.
    BYTE universal[1024];
    DWORD size = sizeof universal;
    EXPECT_EQ(WNetGetUniversalNameW(folder.c_str(), UNIVERSAL_NAME_INFO_LEVEL, universal, &size),
              static_cast<DWORD>(ERROR_NOT_CONNECTED));
    EXPECT_EQ(entry[L"UninstallString"].data, L"\"" + folder + L"\\remover.exe\" \"" + folder + L"\"");
    EXPECT_EQ(entry[L"DisplayIcon"].data, folder + L"\\remover.exe,0");
    // What Wine's Add/Remove Programs lists.
    EXPECT_TRUE(Lists(ProgramsListed(), PRODUCT_NAME "|||" PRODUCT_NAME));

    // The payload's read-only file is installed writable, as every other:
    // the remover could never delete it otherwise.
    DWORD fixed = GetFileAttributesW((folder + L"\\lib\\fixed.dat").c_str());
    DWORD app = GetFileAttributesW((folder + L"\\lib\\app.jar").c_str());
    ASSERT_NE(fixed, INVALID_FILE_ATTRIBUTES);
    ASSERT_NE(app, INVALID_FILE_ATTRIBUTES);
    EXPECT_FALSE(fixed & FILE_ATTRIBUTE_READONLY);
    EXPECT_FALSE(app & FILE_ATTRIBUTE_READONLY);
}

TEST_F(PackagedSetup, AnUpgradeLandsInTheInstalledFolderAndLeavesNoOldFiles)
{
    const std::wstring folder = scratch_ + L"\\My Apps\\" PRODUCT_NAME;
    ASSERT_EQ(Run(L"v1", L"/S /D=" + scratch_ + L"\\My Apps"), kInstalled);
    ASSERT_EQ(FileText(folder + L"\\lib\\old.jar"), "old 1.0\n");
    ASSERT_EQ(EntryValue(L"DisplayVersion"), L"1.0");

    ASSERT_EQ(Run(L"v2", L"/S"), kInstalled);
    std::vector<std::wstring> v2 = {L"installed-files.txt", L"lib\\",       L"lib\\app.jar", L"lib\\fixed.dat",
                                    L"lib\\new.jar",        L"remover.exe", L"starter.exe"};
    EXPECT_EQ(FilesBelow(folder), v2);
    EXPECT_EQ(FileText(folder + L"\\lib\\app.jar"), "app 2.0\n");
    EXPECT_EQ(EntryValue(L"DisplayVersion"), L"2.0");
    EXPECT_EQ(EntryValue(L"InstallLocation"), folder);
    EXPECT_EQ(ReadShortcut(ProductShortcutPath()).target, folder + L"\\starter.exe");
    EXPECT_FALSE(PathExists(programFilesFolder_));
}

TEST_F(PackagedSetup, ADowngradeIsRefusedUnlessTheSwitchAllowsIt)
{
    const std::wstring folder = scratch_ + L"\\Apps\\" PRODUCT_NAME;
    ASSERT_EQ(Run(L"v2", L"/S /D=" + scratch_ + L"\\Apps"), kInstalled);
    std::vector<std::wstring> v2 = FilesBelow(folder);
    ASSERT_EQ(v2.size(), 7u);

    EXPECT_EQ(Run(L"v1", L"/S"), kNewerInstalled);
    EXPECT_EQ(FilesBelow(folder), v2);
    EXPECT_EQ(FileText(folder + L"\\lib\\app.jar"), "app 2.0\n");
    EXPECT_EQ(EntryValue(L"DisplayVersion"), L"2.0");
    EXPECT_TRUE(PathExists(ProductShortcutPath()));

    EXPECT_EQ(Run(L"v1", L"/S /ALLOWDOWNGRADE"), kInstalled);
    EXPECT_EQ(FileText(folder + L"\\lib\\app.jar"), "app 1.0\n");
    EXPECT_TRUE(PathExists(folder + L"\\lib\\old.jar"));
    EXPECT_FALSE(PathExists(folder + L"\\lib\\new.jar"));
    EXPECT_EQ(EntryValue(L"DisplayVersion"), L"1.0");
}

// The stand-in remover reports what the real one reports when the product
// runs: files stayed (code 3). The installed version, from a setup that
// left no record, stays as it was.
TEST_F(PackagedSetup, AnUpgradeStopsWhenTheInstalledFilesCannotBeRemoved)
{
    const std::wstring folder = scratch_ + L"\\Apps\\" PRODUCT_NAME;
    ASSERT_EQ(Run(L"v1", L"/S /D=" + scratch_ + L"\\Apps"), kInstalled);
    ASSERT_TRUE(DeleteFileW((folder + L"\\installed-files.txt").c_str()));
    std::vector<std::wstring> v1 = FilesBelow(folder);
    ASSERT_EQ(v1.size(), 6u);
    const std::wstring record = scratch_ + L"\\stand-in-record";
    {
        SavedVariable standIn(L"QUORVANE_STANDIN_RECORD");
        SetEnvironmentVariableW(L"QUORVANE_STANDIN_RECORD", record.c_str());
        EXPECT_EQ(Run(L"v2-stuck", L"/S"), kOldFilesStayed);
    }
    std::string line;
    ASSERT_TRUE(ReadTextFile(record, &line)) << "the setup did not run its remover";
    std::wstring commandLine(reinterpret_cast<const wchar_t*>(line.data()), line.size() / 2);
    EXPECT_NE(commandLine.find(L"\\remover.exe\" /S \"" + folder + L"\""), std::wstring::npos) << Utf8(commandLine);
    EXPECT_EQ(commandLine.find(folder + L"\\remover.exe"), std::wstring::npos) << "not the installed remover";
    EXPECT_EQ(FilesBelow(folder), v1);
    EXPECT_EQ(EntryValue(L"DisplayVersion"), L"1.0");
    EXPECT_TRUE(PathExists(ProductShortcutPath()));
}

// Held as a running product holds its jars: shared for reading, never for deletion.
HANDLE HoldAsRunning(const std::wstring& path)
{
    return CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
}

// Names in a line, for a failure's message.
std::string Listed(const std::vector<std::wstring>& names)
{
    std::string text;
    for (const std::wstring& name : names)
        text += Utf8(name) + " ";
    return text;
}

// The product running: the upgrade stops before it touches anything (with
// a record) or after the remover it carries gave up on the held file
// (without one). Either way what stays is v1's and holds the held file;
// nothing of v2 comes; the entry stays, with the remover its commands start.
// Closed, the same setup finishes the upgrade.
TEST_F(PackagedSetup, AnUpgradeStopsWhileTheProductRunsAndFinishesOnceItIsClosed)
{
    // A jar, as Java holds it; and a file beside the installed remover, which
    // the walk then passes to reach and delete that remover in any order.
    const wchar_t* const heldFiles[] = {L"lib\\app.jar", L"starter.exe"};
    int index = 0;
    for (const wchar_t* heldFile : heldFiles) {
        SCOPED_TRACE(Utf8(heldFile));
        const std::wstring picked = scratch_ + L"\\case" + std::to_wstring(index++);
        const std::wstring folder = picked + L"\\" PRODUCT_NAME, heldPath = folder + L"\\" + heldFile;
        ASSERT_EQ(Run(L"v1", L"/S /D=" + picked), kInstalled);
        const std::vector<std::wstring> v1 = FilesBelow(folder);
        ASSERT_EQ(v1.size(), 7u);
        const std::string heldText = FileText(heldPath);
        ASSERT_NE(heldText, "<missing>");
        HANDLE held = HoldAsRunning(heldPath);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
        DWORD code = Run(L"v2", L"/S");
        CloseHandle(held);
        EXPECT_EQ(code, kOldFilesStayed);
        const std::vector<std::wstring> left = FilesBelow(folder);
        EXPECT_TRUE(std::includes(v1.begin(), v1.end(), left.begin(), left.end())) << Listed(left);
        EXPECT_EQ(FileText(heldPath), heldText);
        EXPECT_FALSE(PathExists(folder + L"\\lib\\new.jar"));
        EXPECT_EQ(EntryValue(L"DisplayVersion"), L"1.0");
        EXPECT_EQ(EntryValue(L"InstallLocation"), folder);
        EXPECT_EQ(EntryValue(L"QuietUninstallString"), L"\"" + folder + L"\\remover.exe\" /S \"" + folder + L"\"");
        EXPECT_TRUE(SameBytes(folder + L"\\remover.exe", ProgramPath(L"remover.exe"))) << Listed(left);

        ASSERT_EQ(Run(L"v2", L"/S"), kInstalled);
        EXPECT_EQ(FilesBelow(folder),
                  (std::vector<std::wstring>{L"installed-files.txt", L"lib\\", L"lib\\app.jar", L"lib\\fixed.dat",
                                             L"lib\\new.jar", L"remover.exe", L"starter.exe"}));
        EXPECT_EQ(FileText(folder + L"\\lib\\app.jar"), "app 2.0\n");
        EXPECT_EQ(EntryValue(L"DisplayVersion"), L"2.0");
        EXPECT_EQ(ReadShortcut(ProductShortcutPath()).target, folder + L"\\starter.exe");
        ForgetTheProduct();
    }
}

// The entry's quiet command as a deployment tool runs it (the value is the
// whole command line), the product running: files stayed, and the entry
// stays for the retry, which ends with 0 and takes the entry once it is closed.
TEST_F(PackagedSetup, TheEntrysQuietUninstallSaysFilesStayedAndFinishesOnRetry)
{
    const std::wstring picked = scratch_ + L"\\My Apps", folder = picked + L"\\" PRODUCT_NAME;
    const std::wstring remover = folder + L"\\remover.exe", jar = folder + L"\\lib\\app.jar";
    bool showedWindow = true;
    ASSERT_EQ(RunSetup(ProgramPath(L"quorvane-setup.exe"), L"/S /D=" + picked, &showedWindow), kInstalled);
    const std::vector<std::wstring> installed = FilesBelow(folder);
    ASSERT_EQ(
        installed,
        (std::vector<std::wstring>{L"installed-files.txt", L"lib\\", L"lib\\app.jar", L"remover.exe", L"starter.exe"}));
    const std::wstring quiet = EntryValue(L"QuietUninstallString");
    ASSERT_EQ(quiet, L"\"" + remover + L"\" /S \"" + folder + L"\"");

    HANDLE held = HoldAsRunning(jar);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    showedWindow = true;
    DWORD code = RunWatchingWindows(remover, quiet, &showedWindow);
    CloseHandle(held);
    EXPECT_FALSE(showedWindow);
    EXPECT_EQ(code, static_cast<DWORD>(SILENT_FILES_STAYED));
    const std::vector<std::wstring> left = FilesBelow(folder);
    EXPECT_TRUE(std::includes(installed.begin(), installed.end(), left.begin(), left.end())) << Listed(left);
    EXPECT_TRUE(PathExists(jar));
    EXPECT_TRUE(PathExists(remover)) << "it ran from inside the folder";
    EXPECT_EQ(EntryValue(L"QuietUninstallString"), quiet);
    EXPECT_TRUE(Lists(ProgramsListed(), PRODUCT_NAME "|||" PRODUCT_NAME));

    showedWindow = true;
    EXPECT_EQ(RunWatchingWindows(remover, quiet, &showedWindow), static_cast<DWORD>(SILENT_TREE_GONE));
    EXPECT_FALSE(showedWindow);
    EXPECT_EQ(FilesBelow(folder), std::vector<std::wstring>{L"remover.exe"}) << "it ran from inside the folder";
    ExpectNotInstalled();
}

// What stops a setup midway: a non-zero code, and no entry and no shortcut.
TEST_F(PackagedSetup, AFailedInstallLeavesNothingThatSaysItIsInstalled)
{
    struct FailureCase {
        const char* what;
        bool (*make)(const std::wstring& picked, HANDLE* held);
        DWORD code;
    };
    const FailureCase cases[] = {
        {"a file where the folder goes",
         [](const std::wstring& picked, HANDLE*) { return WriteTextFile(picked + L"\\" PRODUCT_NAME, "a file"); },
         kFailed},
        {"a file of the product in use",
         [](const std::wstring& picked, HANDLE* held) {
             std::wstring jar = picked + L"\\" PRODUCT_NAME "\\lib\\app.jar";
             if (!MakeFolder(picked + L"\\" PRODUCT_NAME "\\lib") || !WriteTextFile(jar, "running"))
                 return false;
             *held = CreateFileW(jar.c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
             return *held != INVALID_HANDLE_VALUE;
         },
         kFilesInUse},
        {"a folder where the shortcut goes",
         [](const std::wstring&, HANDLE*) { return MakeFolder(ProductShortcutPath()); }, kFailed},
    };
    int index = 0;
    for (const FailureCase& failure : cases) {
        SCOPED_TRACE(failure.what);
        const std::wstring picked = scratch_ + L"\\case" + std::to_wstring(index++);
        HANDLE held = INVALID_HANDLE_VALUE;
        ASSERT_TRUE(MakeFolder(picked));
        ASSERT_TRUE(failure.make(picked, &held));
        EXPECT_EQ(Run(L"v1", L"/S /D=" + picked), failure.code);
        if (held != INVALID_HANDLE_VALUE)
            CloseHandle(held);
        // Nothing of the failed setup stays beside what was there.
        EXPECT_FALSE(PathExists(picked + L"\\" PRODUCT_NAME "\\starter.exe"));
        EXPECT_FALSE(PathExists(picked + L"\\" PRODUCT_NAME "\\installed-files.txt"));
        EXPECT_FALSE(EntryExists());
        ShortcutView shortcut = ReadShortcut(ProductShortcutPath());
        EXPECT_FALSE(shortcut.read);
        RemoveDirectoryW(ProductShortcutPath().c_str());
        ExpectNotInstalled();
    }
}

// A folder that names no usable place is refused before anything is written.
TEST_F(PackagedSetup, AFolderThatCannotBeUsedIsRefused)
{
    const std::wstring s = scratch_;
    wchar_t expanded[MAX_PATH] = {};
    ASSERT_GT(ExpandEnvironmentStringsW((s + L"\\%USERNAME%").c_str(), expanded, MAX_PATH), 0u);
    ASSERT_NE(std::wstring(expanded), s + L"\\%USERNAME%");
    // A copy of the product where the expanded folder would be: it must never start.
    const std::wstring planted = std::wstring(expanded) + L"\\" PRODUCT_NAME;
    ASSERT_TRUE(MakeFolder(planted));
    ASSERT_TRUE(CopyFileW(ProgramPath(L"probe.exe").c_str(), (planted + L"\\starter.exe").c_str(), FALSE));
    std::wstring longFolder = s + L"\\";
    while (longFolder.size() < 250)
        longFolder += L'a';
    // Folders of Windows' own, below which the remover never walks: aimed at
    // only where they are the prefix's own, never a link out of it.
    wchar_t windows[MAX_PATH] = {};
    ASSERT_GT(GetWindowsDirectoryW(windows, MAX_PATH), 3u);
    const std::wstring startMenu = ShellFolder(CSIDL_COMMON_PROGRAMS);
    const std::wstring microsoft = ShellFolder(CSIDL_LOCAL_APPDATA) + L"\\Microsoft";
    for (const std::wstring& own : {std::wstring(windows), startMenu, microsoft}) {
        ASSERT_GT(own.size(), 3u);
        ASSERT_TRUE(PathExists(own)) << Utf8(own);
        ASSERT_FALSE(IsLink(own)) << Utf8(own);
    }
    struct FolderCase {
        std::wstring options, notMade;
    };
    const std::vector<FolderCase> cases = {
        {L"/S \"/D=" + s + L"\\Quoted Apps\"", s + L"\\Quoted Apps"},
        {L"/S /D=\"" + s + L"\\Quoted Apps\"", s + L"\\Quoted Apps"},
        {L"/S /D=Relative", L""},
        {L"/S /D=\\NoDrive", L""},
        {L"/S /D= " + s + L"\\Blank", s + L"\\Blank"},
        {L"/S /D=" + s + L"\\Up\\..\\Apps", s + L"\\Apps"},
        {L"/S /D=" + s + L"\\Dots\\" PRODUCT_NAME ".", s + L"\\Dots"},
        {L"/S /D=" + s + L"\\Blank \\Apps", s + L"\\Blank "},
        {L"/S /D=" + s + L"\\Double\\\\Apps", s + L"\\Double"},
        {L"/S /D=T:\\", L"T:\\" PRODUCT_NAME},
        {L"/S /D=T:", L"T:\\" PRODUCT_NAME},
        {L"/S /D=" + s + L"\\%USERNAME%", s + L"\\%USERNAME%"},
        {L"/S /D=" + s + L"\\%PATH%", s + L"\\%PATH%"},
        {L"/S /D=" + longFolder, longFolder},
        {L"/S /D=" + std::wstring(windows), std::wstring(windows) + L"\\" PRODUCT_NAME},
        {L"/S /D=" + startMenu, startMenu + L"\\" PRODUCT_NAME},
        {L"/S /D=" + microsoft + L"\\Apps", microsoft + L"\\Apps"},
        {L"/S /D=", L""},
    };
    const std::wstring record = s + L"\\planted-record";
    SavedVariable probe(L"QUORVANE_PROBE_RECORD");
    SetEnvironmentVariableW(L"QUORVANE_PROBE_RECORD", record.c_str());
    for (const FolderCase& folder : cases) {
        SCOPED_TRACE(Utf8(folder.options));
        EXPECT_EQ(Run(L"v1", folder.options), kFolderRefused);
        ExpectNotInstalled();
        if (!folder.notMade.empty()) {
            EXPECT_FALSE(PathExists(folder.notMade));
        }
    }
    EXPECT_FALSE(PathExists(ProbeStartsPath(record))) << "a program in the expanded folder started";
}

// Relative entries hold no part of the folder, so a "~" or ";" in it is
// harmless; entries that name the folder cannot take one.
TEST_F(PackagedSetup, AFolderWithTildeOrSemicolonStartsOrIsRefused)
{
    for (const wchar_t* name : {L"My~Apps", L"My;Apps"}) {
        SCOPED_TRACE(Utf8(name));
        const std::wstring picked = scratch_ + L"\\" + name, folder = picked + L"\\" PRODUCT_NAME;
        bool showedWindow = true;
        ASSERT_EQ(RunSetup(ProgramPath(L"quorvane-setup.exe"), L"/S /D=" + picked, &showedWindow), kInstalled);
        EXPECT_FALSE(showedWindow);
        ShortcutView shortcut = ReadShortcut(ProductShortcutPath());
        ASSERT_TRUE(shortcut.read);
        EXPECT_EQ(shortcut.target, folder + L"\\starter.exe");
        EXPECT_EQ(shortcut.arguments, L"lib\\app.jar~javaw.exe com.quorvane.Main");
        EXPECT_EQ(shortcut.workingFolder, folder);
        const std::wstring record = scratch_ + L"\\record-" + std::to_wstring(name[2]);
        ProbeRecord seen;
        {
            JavaOnPath java(scratch_ + L"\\java", record);
            ASSERT_TRUE(java.ready);
            ASSERT_TRUE(StartFromShortcut(ProductShortcutPath(), record, &seen)) << "nothing started";
        }
        EXPECT_EQ(seen.commandLine, L"javaw.exe com.quorvane.Main");
        EXPECT_EQ(seen.classpath, L"lib\\app.jar;");
        EXPECT_EQ(seen.currentDirectory, folder);
        ForgetTheProduct();

        const std::wstring other = scratch_ + L"\\entries-" + std::to_wstring(name[2]) + name;
        EXPECT_EQ(Run(L"folder-entries", L"/S /D=" + other), kFolderRefused);
        ExpectNotInstalled();
        EXPECT_FALSE(PathExists(other));
    }
}

TEST_F(PackagedSetup, FortyJarsStartWithEveryEntryInAnyFolder)
{
    std::wstring entries;
    for (int i = 1; i <= 40; ++i) {
        wchar_t entry[64];
        swprintf(entry, 64, L"%slib\\part-%02d-qv.jar", i == 1 ? L"" : L";", i);
        entries += entry;
    }
    // The longest that a payload path (lib\part-01-quorvane.jar) allows below 260.
    std::wstring longPicked = scratch_ + L"\\";
    while (longPicked.size() < 224)
        longPicked += L'L';
    for (const std::wstring& picked : {scratch_ + L"\\Apps", longPicked}) {
        SCOPED_TRACE(Utf8(picked));
        const std::wstring folder = picked + L"\\" PRODUCT_NAME;
        ASSERT_EQ(Run(L"jars40", L"/S /D=" + picked), kInstalled);
        ShortcutView shortcut = ReadShortcut(ProductShortcutPath());
        ASSERT_TRUE(shortcut.read);
        EXPECT_EQ(shortcut.arguments, entries + L"~javaw.exe com.quorvane.Main");
        const std::wstring record = picked + L"-record";
        ProbeRecord seen;
        {
            JavaOnPath java(scratch_ + L"\\java", record);
            ASSERT_TRUE(java.ready);
            ASSERT_TRUE(StartFromShortcut(ProductShortcutPath(), record, &seen)) << "nothing started";
        }
        EXPECT_EQ(seen.classpath, entries + L";");
        EXPECT_EQ(seen.currentDirectory, folder);
        for (int i = 1; i <= 40; ++i) {
            wchar_t jar[64];
            swprintf(jar, 64, L"\\lib\\part-%02d-qv.jar", i);
            EXPECT_TRUE(PathExists(folder + jar)) << i;
        }
        ForgetTheProduct();
    }
}

// Entries that name the folder grow with it: where the argument would pass
// what the setup can write, nothing is installed; where it fits, it is whole.
TEST_F(PackagedSetup, AnArgumentThatWouldBeCutFailsTheInstall)
{
    std::wstring tooLong = scratch_ + L"\\";
    while (tooLong.size() < 60)
        tooLong += L'W';
    EXPECT_EQ(Run(L"folder-entries", L"/S /D=" + tooLong), kArgumentTooLong);
    ExpectNotInstalled();
    EXPECT_FALSE(PathExists(tooLong));

    const std::wstring folder = L"T:\\fe\\" PRODUCT_NAME;
    WipeTree(L"T:\\fe");
    ASSERT_EQ(Run(L"folder-entries", L"/S /D=T:\\fe"), kInstalled);
    std::wstring entries;
    for (int i = 1; i <= 20; ++i) {
        wchar_t jar[32];
        swprintf(jar, 32, L"\\lib\\a%02d.jar", i);
        entries += (i == 1 ? L"" : L";") + folder + jar;
    }
    EXPECT_EQ(ReadShortcut(ProductShortcutPath()).arguments, entries + L"~javaw.exe com.quorvane.Main");
    ForgetTheProduct();
    WipeTree(L"T:\\fe");
}

TEST_F(PackagedSetup, ABundledJavaIsStartedByItsFullPath)
{
    const std::wstring picked = scratch_ + L"\\My Apps", folder = picked + L"\\" PRODUCT_NAME;
    ASSERT_EQ(Run(L"bundled", L"/S /D=" + picked), kInstalled);
    const std::wstring java = folder + L"\\jre\\bin\\javaw.exe";
    ASSERT_TRUE(SameBytes(java, ProgramPath(L"probe.exe")));
    EXPECT_EQ(ReadShortcut(ProductShortcutPath()).arguments, L"lib\\app.jar~\"" + java + L"\" com.quorvane.Main");
    const std::wstring record = scratch_ + L"\\record";
    SavedVariable classpath(L"classpath"), probe(L"QUORVANE_PROBE_RECORD");
    SetEnvironmentVariableW(L"classpath", NULL);
    SetEnvironmentVariableW(L"QUORVANE_PROBE_RECORD", record.c_str());
    ProbeRecord seen;
    ASSERT_TRUE(StartFromShortcut(ProductShortcutPath(), record, &seen)) << "the bundled Java did not start";
    EXPECT_EQ(seen.commandLine, L"\"" + java + L"\" com.quorvane.Main");
    EXPECT_EQ(seen.classpath, L"lib\\app.jar;");
    EXPECT_EQ(seen.currentDirectory, folder);
}

// Everything that says what is installed: each file below the folder with
// its content, the entry in both views, the shortcut's fields.
struct InstalledState {
    std::vector<std::wstring> names;
    std::vector<std::string> contents;
    EntryValues entry32, entry64;
    ShortcutView shortcut;
};

InstalledState StateOf(const std::wstring& folder)
{
    InstalledState state;
    state.names = FilesBelow(folder);
    for (const std::wstring& name : state.names)
        state.contents.push_back(name.back() == L'\\' ? "" : FileText(folder + L"\\" + name));
    ReadUninstallEntry(KEY_WOW64_32KEY, &state.entry32);
    ReadUninstallEntry(KEY_WOW64_64KEY, &state.entry64);
    state.shortcut = ReadShortcut(ProductShortcutPath());
    return state;
}

void ExpectSameState(const InstalledState& before, const InstalledState& after)
{
    EXPECT_EQ(after.names, before.names) << Listed(after.names);
    // Named, not printed: the programs' bytes would fill the log.
    std::string changed;
    for (size_t i = 0; i < before.names.size() && i < after.names.size(); ++i) {
        if (after.names[i] == before.names[i] && after.contents[i] != before.contents[i])
            changed += Utf8(after.names[i]) + " ";
    }
    EXPECT_EQ(changed, "") << "files whose content changed";
    EXPECT_TRUE(after.entry32 == before.entry32);
    EXPECT_TRUE(after.entry64 == before.entry64);
    EXPECT_EQ(after.shortcut.read, before.shortcut.read);
    EXPECT_EQ(after.shortcut.target, before.shortcut.target);
    EXPECT_EQ(after.shortcut.arguments, before.shortcut.arguments);
    EXPECT_EQ(after.shortcut.workingFolder, before.shortcut.workingFolder);
}

// Read-only files of the payload, at the top and in a subfolder, are
// installed writable: the entry's silent uninstall then takes them all.
TEST_F(PackagedSetup, ReadOnlyPayloadFilesAreInstalledWritableAndUninstalled)
{
    const std::wstring picked = scratch_ + L"\\Apps", folder = picked + L"\\" PRODUCT_NAME;
    ASSERT_EQ(Run(L"readonly", L"/S /D=" + picked), kInstalled);
    for (const wchar_t* name : {L"notice.txt", L"lib\\fixed.dat"}) {
        DWORD attributes = GetFileAttributesW((folder + L"\\" + name).c_str());
        ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES) << Utf8(name);
        EXPECT_FALSE(attributes & FILE_ATTRIBUTE_READONLY) << Utf8(name);
    }
    const std::wstring quiet = EntryValue(L"QuietUninstallString");
    ASSERT_EQ(quiet, L"\"" + folder + L"\\remover.exe\" /S \"" + folder + L"\"");
    bool showedWindow = true;
    EXPECT_EQ(RunWatchingWindows(folder + L"\\remover.exe", quiet, &showedWindow),
              static_cast<DWORD>(SILENT_TREE_GONE));
    EXPECT_FALSE(showedWindow);
    EXPECT_EQ(FilesBelow(folder), std::vector<std::wstring>{L"remover.exe"});
    ExpectNotInstalled();
}

// What a user writes into the install folder: a setting at the top, a log in
// a folder of its own, a plugin among the product's jars.
const struct {
    const wchar_t* name;
    const char* text;
} kUserFiles[] = {{L"settings.ini", "the user's settings"},
                  {L"logs\\run.log", "the user's log"},
                  {L"lib\\plugin.jar", "a third party's plugin"}};

bool WriteUserFiles(const std::wstring& folder)
{
    bool written = MakeFolder(folder + L"\\logs");
    for (const auto& file : kUserFiles)
        written = WriteTextFile(folder + L"\\" + file.name, file.text) && written;
    return written;
}

void ExpectUserFiles(const std::wstring& folder)
{
    for (const auto& file : kUserFiles)
        EXPECT_EQ(FileText(folder + L"\\" + file.name), file.text) << Utf8(file.name);
}

// A reinstall and an upgrade replace the files the setup installed, remove
// those the new version no longer ships, and leave the user's own.
TEST_F(PackagedSetup, AReinstallAndAnUpgradeReplaceOnlyWhatTheSetupInstalled)
{
    const std::wstring picked = scratch_ + L"\\Apps", folder = picked + L"\\" PRODUCT_NAME;
    ASSERT_EQ(Run(L"v1", L"/S /D=" + picked), kInstalled);
    ASSERT_TRUE(WriteUserFiles(folder));
    const struct {
        const wchar_t* setup;
        const wchar_t* version;
        const char* app;
        bool oldJar, newJar;
    } steps[] = {{L"v1", L"1.0", "app 1.0\n", true, false}, {L"v2", L"2.0", "app 2.0\n", false, true}};
    for (const auto& step : steps) {
        SCOPED_TRACE(Utf8(step.setup));
        // A shipped file the user changed is the setup's: it comes back as shipped.
        ASSERT_TRUE(WriteTextFile(folder + L"\\lib\\app.jar", "changed by the user"));
        EXPECT_EQ(Run(step.setup, L"/S"), kInstalled);
        ExpectUserFiles(folder);
        EXPECT_EQ(FileText(folder + L"\\lib\\app.jar"), step.app);
        EXPECT_EQ(FileText(folder + L"\\lib\\fixed.dat"), "fixed\n");
        EXPECT_EQ(PathExists(folder + L"\\lib\\old.jar"), step.oldJar);
        EXPECT_EQ(PathExists(folder + L"\\lib\\new.jar"), step.newJar);
        EXPECT_TRUE(SameBytes(folder + L"\\starter.exe", ProgramPath(L"starter.exe")));
        EXPECT_TRUE(SameBytes(folder + L"\\remover.exe", ProgramPath(L"remover.exe")));
        EXPECT_FALSE(PathExists(folder + L"\\~setup-backup"));
        EXPECT_EQ(EntryValue(L"DisplayVersion"), step.version);
        EXPECT_EQ(ReadShortcut(ProductShortcutPath()).target, folder + L"\\starter.exe");
    }
    EXPECT_EQ(FileText(folder + L"\\lib\\new.jar"), "new 2.0\n");
}

// An upgrade into another folder takes the installed version's files from
// the old one and leaves the user's there; an old folder left empty goes.
TEST_F(PackagedSetup, AnUpgradeIntoAnotherFolderTakesOnlyTheInstalledFiles)
{
    const struct {
        const char* what;
        bool userFiles;
    } cases[] = {{"with the user's files", true}, {"with none", false}};
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::wstring old = scratch_ + L"\\old" + std::to_wstring(index) + L"\\" PRODUCT_NAME;
        const std::wstring moved = scratch_ + L"\\new" + std::to_wstring(index++);
        ASSERT_EQ(Run(L"v1", L"/S /D=" + old), kInstalled);
        if (c.userFiles) {
            ASSERT_TRUE(WriteUserFiles(old));
        }
        EXPECT_EQ(Run(L"v2", L"/S /D=" + moved), kInstalled);
        if (c.userFiles) {
            EXPECT_EQ(FilesBelow(old),
                      (std::vector<std::wstring>{L"lib\\", L"lib\\plugin.jar", L"logs\\", L"logs\\run.log",
                                                 L"settings.ini"}));
            ExpectUserFiles(old);
        } else {
            EXPECT_FALSE(PathExists(old));
        }
        EXPECT_EQ(FileText(moved + L"\\" PRODUCT_NAME "\\lib\\app.jar"), "app 2.0\n");
        EXPECT_EQ(EntryValue(L"InstallLocation"), moved + L"\\" PRODUCT_NAME);
        ForgetTheProduct();
    }
}

// An installed version from a setup that left no record is upgraded as it
// always was, its folder removed whole first; the new version records its
// files, so that the next upgrade keeps the user's.
TEST_F(PackagedSetup, AnInstallWithoutARecordIsUpgradedWholeOnceAndRecordedAfter)
{
    const std::wstring picked = scratch_ + L"\\Apps", folder = picked + L"\\" PRODUCT_NAME;
    ASSERT_EQ(Run(L"v1", L"/S /D=" + picked), kInstalled);
    ASSERT_TRUE(DeleteFileW((folder + L"\\installed-files.txt").c_str()));
    ASSERT_TRUE(WriteUserFiles(folder));
    EXPECT_EQ(Run(L"v2", L"/S"), kInstalled);
    EXPECT_FALSE(PathExists(folder + L"\\settings.ini"));
    EXPECT_FALSE(PathExists(folder + L"\\lib\\old.jar"));
    EXPECT_EQ(FileText(folder + L"\\lib\\app.jar"), "app 2.0\n");
    EXPECT_EQ(EntryValue(L"DisplayVersion"), L"2.0");

    ASSERT_TRUE(WriteUserFiles(folder));
    EXPECT_EQ(Run(L"v2", L"/S"), kInstalled);
    ExpectUserFiles(folder);
}

// Two setups at once, the overlap made certain: the first (a 2.0 upgrading
// an installed version without a record) is held still inside its
// remover, a stand-in that waits on an event of the test's; the second,
// silent, runs meanwhile. It ends at once with 1618 and changes nothing;
// the first, let go, installs its version, the one the entry names.
TEST_F(PackagedSetup, OneSetupAtATime)
{
    const std::wstring picked = scratch_ + L"\\Apps", folder = picked + L"\\" PRODUCT_NAME;
    const std::wstring reached = scratch_ + L"\\first-reached", eventName = L"" PRODUCT_NAME "TestFirstSetupGoes";
    HANDLE go = CreateEventW(NULL, TRUE, FALSE, eventName.c_str());
    ASSERT_NE(go, static_cast<HANDLE>(NULL));
    SavedVariable record(L"QUORVANE_STANDIN_RECORD"), wait(L"QUORVANE_STANDIN_WAIT"), code(L"QUORVANE_STANDIN_CODE");
    for (int trial = 0; trial < 10; ++trial) {
        // Five trials of two 2.0 setups, five of 2.0 and 1.0.
        const wchar_t* second = trial < 5 ? L"v2" : L"v1";
        SCOPED_TRACE("trial " + std::to_string(trial) + ": v2-stuck, then " + Utf8(second));
        ForgetTheProduct();
        WipeTree(folder);
        DeleteFileW(reached.c_str());
        ASSERT_TRUE(ResetEvent(go));
        ASSERT_EQ(Run(L"v1", L"/S /D=" + picked), kInstalled);
        ASSERT_TRUE(DeleteFileW((folder + L"\\installed-files.txt").c_str()));
        SetEnvironmentVariableW(L"QUORVANE_STANDIN_RECORD", reached.c_str());
        SetEnvironmentVariableW(L"QUORVANE_STANDIN_WAIT", eventName.c_str());
        SetEnvironmentVariableW(L"QUORVANE_STANDIN_CODE", L"1");
        const std::wstring first = TestSetup(L"v2-stuck");
        StartedProgram running = StartProgram(first, L"\"" + first + L"\" /S");
        SetEnvironmentVariableW(L"QUORVANE_STANDIN_WAIT", NULL);
        ASSERT_TRUE(running.started);
        bool held = false;
        for (ULONGLONG deadline = GetTickCount64() + 30000; !held && GetTickCount64() < deadline; Sleep(5))
            held = PathExists(reached);
        if (!held) {
            CloseProgram(&running);
            FAIL() << "the first setup never reached its remover";
        }
        const InstalledState before = StateOf(folder);
        EXPECT_EQ(Run(second, L"/S /D=" + picked), kAnotherSetupRuns);
        ExpectSameState(before, StateOf(folder));
        ASSERT_TRUE(SetEvent(go));
        EXPECT_EQ(WaitForExit(running, 60000), kInstalled);
        CloseProgram(&running);
        EXPECT_EQ(EntryValue(L"DisplayVersion"), L"2.0");
        EXPECT_EQ(FileText(folder + L"\\lib\\app.jar"), "app 2.0\n");
        EXPECT_EQ(FileText(folder + L"\\lib\\new.jar"), "new 2.0\n");
    }
    CloseHandle(go);
}

// A jar held as a running Java holds it: the upgrade ends with the code for
// files in use before it touches anything, and succeeds once it is let go.
TEST_F(PackagedSetup, AnUpgradeWithAJarHeldChangesNothingAndFinishesOnceItIsReleased)
{
    const std::wstring picked = scratch_ + L"\\Apps", folder = picked + L"\\" PRODUCT_NAME;
    ASSERT_EQ(Run(L"v1", L"/S /D=" + picked), kInstalled);
    ASSERT_TRUE(WriteUserFiles(folder));
    const InstalledState before = StateOf(folder);
    ASSERT_TRUE(before.shortcut.read);
    for (const wchar_t* heldFile : {L"lib\\app.jar", L"lib\\old.jar"}) {
        SCOPED_TRACE(Utf8(heldFile));
        HANDLE held = HoldAsRunning(folder + L"\\" + heldFile);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
        DWORD code = Run(L"v2", L"/S");
        CloseHandle(held);
        EXPECT_EQ(code, kFilesInUse);
        ExpectSameState(before, StateOf(folder));
    }
    EXPECT_EQ(Run(L"v2", L"/S"), kInstalled);
    EXPECT_EQ(FileText(folder + L"\\lib\\app.jar"), "app 2.0\n");
    EXPECT_EQ(EntryValue(L"DisplayVersion"), L"2.0");
    ExpectUserFiles(folder);
}

// A folder of the user's where the new version puts a file (lib\new.jar):
// the copy fails after it began, and what was there comes back as it was,
// in a fresh folder and over an installed version.
TEST_F(PackagedSetup, AFailureAfterCopyingBeganLeavesNothingOfTheFailedSetup)
{
    const std::wstring fresh = scratch_ + L"\\Fresh", freshFolder = fresh + L"\\" PRODUCT_NAME;
    ASSERT_TRUE(MakeFolder(freshFolder + L"\\lib\\new.jar"));
    ASSERT_TRUE(WriteTextFile(freshFolder + L"\\lib\\new.jar\\mine.txt", "the user's"));
    const InstalledState nothing = StateOf(freshFolder);
    ASSERT_EQ(nothing.names.size(), 3u);
    EXPECT_EQ(Run(L"v2", L"/S /D=" + fresh), kFailed);
    ExpectSameState(nothing, StateOf(freshFolder));
    ExpectNotInstalled();

    const std::wstring picked = scratch_ + L"\\Apps", folder = picked + L"\\" PRODUCT_NAME;
    ASSERT_EQ(Run(L"v1", L"/S /D=" + picked), kInstalled);
    ASSERT_TRUE(WriteUserFiles(folder));
    ASSERT_TRUE(MakeFolder(folder + L"\\lib\\new.jar"));
    ASSERT_TRUE(WriteTextFile(folder + L"\\lib\\new.jar\\mine.txt", "the user's"));
    const InstalledState installed = StateOf(folder);
    ASSERT_TRUE(installed.shortcut.read);
    EXPECT_EQ(Run(L"v2", L"/S"), kFailed);
    ExpectSameState(installed, StateOf(folder));
    EXPECT_EQ(FileText(folder + L"\\lib\\app.jar"), "app 1.0\n");
}

// What a deployment tool or a user may type: each ends at once, without a
// window, with the code for a line the setup does not take; /s is /S.
TEST_F(PackagedSetup, ALineTheSetupDoesNotTakeEndsAtOnceWithoutAWindow)
{
    const std::wstring apps = scratch_ + L"\\Apps";
    for (const std::wstring& options : {std::wstring(L"/quiet"), std::wstring(L"/silent"), std::wstring(L"/VERYSILENT"),
                                        std::wstring(L"-s"), L"/D=" + apps + L" /S", std::wstring(L"/S /NCRC"),
                                        std::wstring(L"/?"), L"/S /D=" + apps + L" /ALLOWDOWNGRADE"}) {
        SCOPED_TRACE(Utf8(options));
        EXPECT_EQ(Run(L"v1", options), kLineRefused);
        ExpectNotInstalled();
        EXPECT_FALSE(PathExists(apps));
    }
    EXPECT_EQ(Run(L"v1", L"/s /D=" + apps), kInstalled);
    EXPECT_EQ(EntryValue(L"InstallLocation"), apps + L"\\" PRODUCT_NAME);
}

// NSIS checks the whole setup before any of it runs, /NCRC or not.
TEST_F(PackagedSetup, ACorruptedSetupEndsWithItsOwnCodeWhateverTheLineSays)
{
    const std::wstring apps = scratch_ + L"\\Apps";
    for (const wchar_t* options : {L"/S", L"/S /NCRC"}) {
        SCOPED_TRACE(Utf8(options));
        EXPECT_EQ(Run(L"corrupted", std::wstring(options) + L" /D=" + apps), kFailed);
        ExpectNotInstalled();
        EXPECT_FALSE(PathExists(apps));
    }
}

// Java expands lib\* in the classpath variable to every jar in lib: the
// entry reaches it whole.
TEST_F(PackagedSetup, AClassPathWildcardReachesJavaWhole)
{
    const std::wstring picked = scratch_ + L"\\Apps", folder = picked + L"\\" PRODUCT_NAME;
    ASSERT_EQ(Run(L"wildcard", L"/S /D=" + picked), kInstalled);
    EXPECT_EQ(ReadShortcut(ProductShortcutPath()).arguments, L"lib\\*~javaw.exe com.quorvane.Main");
    const std::wstring record = scratch_ + L"\\record";
    ProbeRecord seen;
    {
        JavaOnPath java(scratch_ + L"\\java", record);
        ASSERT_TRUE(java.ready);
        ASSERT_TRUE(StartFromShortcut(ProductShortcutPath(), record, &seen)) << "nothing started";
    }
    EXPECT_EQ(seen.classpath, L"lib\\*;");
    EXPECT_EQ(seen.currentDirectory, folder);
    EXPECT_TRUE(PathExists(folder + L"\\lib\\app.jar"));
    EXPECT_TRUE(PathExists(folder + L"\\lib\\util.jar"));
}

// An entry naming a folder that is not the product's own, as this setup
// makes it: nothing in it is replaced, removed or handed to the remover,
// whether the setup upgrades or reinstalls.
TEST_F(PackagedSetup, AnEntryNamingAFolderNotTheProductsOwnIsNeverTouched)
{
    const std::wstring apps = scratch_ + L"\\Apps", folder = apps + L"\\" PRODUCT_NAME;
    ASSERT_EQ(Run(L"v1", L"/S /D=" + apps), kInstalled);
    ASSERT_TRUE(WriteTextFile(apps + L"\\other.txt", "another program's"));
    EntryValues entry;
    ASSERT_TRUE(ReadUninstallEntry(KEY_WOW64_32KEY, &entry));
    for (const std::wstring& named : {apps, apps + L"\\", folder + L"\\.."}) {
        SCOPED_TRACE(Utf8(named));
        entry[L"InstallLocation"].data = named;
        ASSERT_TRUE(WriteUninstallEntry(KEY_WOW64_32KEY, entry));
        const InstalledState before = StateOf(apps);
        for (const wchar_t* setup : {L"v2", L"v1"}) {
            EXPECT_EQ(Run(setup, L"/S"), kNotReplaceable) << Utf8(setup);
            ExpectSameState(before, StateOf(apps));
        }
        EXPECT_EQ(FileText(apps + L"\\other.txt"), "another program's");
    }
}

// The entry names a folder that is gone: the setup installs there afresh.
TEST_F(PackagedSetup, AnInstalledFolderThatIsGoneIsInstalledAfresh)
{
    const std::wstring picked = scratch_ + L"\\Apps", folder = picked + L"\\" PRODUCT_NAME;
    ASSERT_EQ(Run(L"v1", L"/S /D=" + picked), kInstalled);
    WipeTree(folder);
    ASSERT_FALSE(PathExists(folder));
    EXPECT_EQ(Run(L"v2", L"/S"), kInstalled);
    EXPECT_EQ(FilesBelow(folder),
              (std::vector<std::wstring>{L"installed-files.txt", L"lib\\", L"lib\\app.jar", L"lib\\fixed.dat",
                                         L"lib\\new.jar", L"remover.exe", L"starter.exe"}));
    EXPECT_EQ(EntryValue(L"DisplayVersion"), L"2.0");
    EXPECT_EQ(EntryValue(L"InstallLocation"), folder);
}

// An installed version without a record is removed by the remover the setup
// carries (here a stand-in giving each answer): what it answers decides.
TEST_F(PackagedSetup, TheRemoversAnswerDuringAnUpgradeDecidesTheSetupsCode)
{
    const struct {
        const wchar_t* remover;
        DWORD setup;
    } cases[] = {{L"2", kNotReplaceable}, {L"4", kNotReplaceable}, {L"1", kInstalled}};
    for (const auto& answer : cases) {
        SCOPED_TRACE("the remover ends with " + Utf8(answer.remover));
        const std::wstring picked = scratch_ + L"\\case" + answer.remover, folder = picked + L"\\" PRODUCT_NAME;
        ASSERT_EQ(Run(L"v1", L"/S /D=" + picked), kInstalled);
        ASSERT_TRUE(DeleteFileW((folder + L"\\installed-files.txt").c_str()));
        const InstalledState before = StateOf(folder);
        const std::wstring record = picked + L"-record";
        {
            SavedVariable standIn(L"QUORVANE_STANDIN_RECORD"), code(L"QUORVANE_STANDIN_CODE");
            SetEnvironmentVariableW(L"QUORVANE_STANDIN_RECORD", record.c_str());
            SetEnvironmentVariableW(L"QUORVANE_STANDIN_CODE", answer.remover);
            EXPECT_EQ(Run(L"v2-stuck", L"/S"), answer.setup);
        }
        EXPECT_TRUE(PathExists(record)) << "the setup did not run its remover";
        if (answer.setup == kInstalled) {
            EXPECT_EQ(EntryValue(L"DisplayVersion"), L"2.0");
            EXPECT_EQ(FileText(folder + L"\\lib\\app.jar"), "app 2.0\n");
        } else {
            ExpectSameState(before, StateOf(folder));
        }
        ForgetTheProduct();
    }
}

// Moves the product's entry from the 32-bit view, where the setup writes
// it, to the 64-bit one, where another setup could have.
void MoveEntryTo64BitView()
{
    EntryValues entry;
    ASSERT_TRUE(ReadUninstallEntry(KEY_WOW64_32KEY, &entry));
    ASSERT_TRUE(WriteUninstallEntry(KEY_WOW64_64KEY, entry));
    DeleteProductEntry(KEY_WOW64_32KEY);
    EntryValues moved;
    ASSERT_FALSE(ReadUninstallEntry(KEY_WOW64_32KEY, &moved)) << "a prefix with one view";
    ASSERT_TRUE(ReadUninstallEntry(KEY_WOW64_64KEY, &moved));
}

// An entry found only in the 64-bit view names the installed folder and
// version as one in the 32-bit view does.
TEST_F(PackagedSetup, AnEntryFoundOnlyInThe64BitViewIsUpgradedInItsFolder)
{
    const std::wstring picked = scratch_ + L"\\Apps", folder = picked + L"\\" PRODUCT_NAME;
    ASSERT_EQ(Run(L"v1", L"/S /D=" + picked), kInstalled);
    MoveEntryTo64BitView();
    EXPECT_EQ(Run(L"v2", L"/S"), kInstalled);
    EXPECT_EQ(FileText(folder + L"\\lib\\app.jar"), "app 2.0\n");
    EXPECT_FALSE(PathExists(folder + L"\\lib\\old.jar"));
    EXPECT_EQ(EntryValue(L"InstallLocation"), folder);

    MoveEntryTo64BitView();
    EXPECT_EQ(Run(L"v1", L"/S"), kNewerInstalled);
    EXPECT_EQ(FileText(folder + L"\\lib\\app.jar"), "app 2.0\n");
}

// The longest argument the setup writes is 1,022 characters: folders of 30,
// 31 and 32 characters give 1,021, 1,022 and 1,023 with the edge setup.
TEST_F(PackagedSetup, TheArgumentMayBeExactly1022Characters)
{
    const struct {
        size_t folderLength;
        DWORD code;
    } cases[] = {{30, kInstalled}, {31, kInstalled}, {32, kArgumentTooLong}};
    for (const auto& edge : cases) {
        // "T:\" and "\" with the product's name around the e's.
        const size_t around = 4 + std::wstring(kProductName).size();
        const std::wstring picked = L"T:\\" + std::wstring(edge.folderLength - around, L'e'),
                           folder = picked + L"\\" PRODUCT_NAME;
        ASSERT_EQ(folder.size(), edge.folderLength);
        const std::wstring argument =
            folder + L"\\lib\\app.jar;lib\\" + std::wstring(946, L'f') + L"~javaw.exe com.quorvane.Main";
        SCOPED_TRACE(std::to_string(argument.size()) + " characters");
        ASSERT_EQ(argument.size(), 991 + edge.folderLength);
        WipeTree(picked);
        EXPECT_EQ(Run(L"edge", L"/S /D=" + picked), edge.code);
        if (edge.code == kInstalled) {
            EXPECT_EQ(ReadShortcut(ProductShortcutPath()).arguments, argument);
        } else {
            ExpectNotInstalled();
            EXPECT_FALSE(PathExists(picked));
        }
        ForgetTheProduct();
        WipeTree(picked);
    }
}

// v1's files, removed one by one from a folder outside the scratch drive,
// where no tree is ever wiped.
void RemoveV1Files(const std::wstring& picked)
{
    const std::wstring folder = picked + L"\\" PRODUCT_NAME;
    for (const wchar_t* file :
         {L"installed-files.txt", L"lib\\app.jar", L"lib\\fixed.dat", L"lib\\old.jar", L"remover.exe", L"starter.exe"})
        DeleteFileW((folder + L"\\" + file).c_str());
    for (const std::wstring& made : {folder + L"\\lib", folder, picked})
        RemoveDirectoryW(made.c_str());
}

// A folder beside one of Windows' own whose name begins the same is not
// inside it: installed, never refused.
TEST_F(PackagedSetup, AFolderBesideWindowsOwnIsNotInsideThem)
{
    wchar_t windows[MAX_PATH] = {};
    ASSERT_GT(GetWindowsDirectoryW(windows, MAX_PATH), 3u);
    const std::wstring local = ShellFolder(CSIDL_LOCAL_APPDATA);
    ASSERT_GT(local.size(), 3u);
    for (const std::wstring& beside : {std::wstring(windows) + L"Apps2", local + L"\\Microsoft2"}) {
        SCOPED_TRACE(Utf8(beside));
        ASSERT_FALSE(PathExists(beside));
        EXPECT_EQ(Run(L"v1", L"/S /D=" + beside), kInstalled);
        EXPECT_EQ(EntryValue(L"InstallLocation"), beside + L"\\" PRODUCT_NAME);
        ForgetTheProduct();
        RemoveV1Files(beside);
        EXPECT_FALSE(PathExists(beside));
    }
}

// The setup reads its shortcut back through the shell and compares each
// field whole with the one it asked for: a field changed alone is found,
// with the reason that names it.
TEST_F(PackagedSetup, TheShortcutIsReadBackFieldByField)
{
    const std::wstring folder = scratch_ + L"\\Apps\\" PRODUCT_NAME, target = folder + L"\\starter.exe";
    const std::wstring arguments = L"lib\\app.jar~javaw.exe com.quorvane.Main",
                       link = scratch_ + L"\\" PRODUCT_NAME ".lnk";
    ASSERT_TRUE(MakeFolder(folder));
    ASSERT_TRUE(CopyFileW(ProgramPath(L"starter.exe").c_str(), target.c_str(), FALSE));
    ASSERT_TRUE(MakeShortcut(link, target, arguments, folder));
    const ShortcutView stored = ReadShortcut(link);
    ASSERT_TRUE(stored.read);
    const ShortcutFields read = {stored.target.c_str(), stored.arguments.c_str(), stored.workingFolder.c_str()};
    const std::wstring otherTarget = target + L"2", shorter = arguments.substr(0, arguments.size() - 1),
                       longer = arguments + L" ", slashed = folder + L"\\";
    const struct {
        ShortcutFields asked;
        ShortcutReason reason;
    } cases[] = {
        {{target.c_str(), arguments.c_str(), folder.c_str()}, SHORTCUT_AS_ASKED},
        {{otherTarget.c_str(), arguments.c_str(), folder.c_str()}, SHORTCUT_OTHER_PROGRAM},
        {{target.c_str(), shorter.c_str(), folder.c_str()}, SHORTCUT_ARGUMENT_CUT},
        {{target.c_str(), longer.c_str(), folder.c_str()}, SHORTCUT_ARGUMENT_CUT},
        {{target.c_str(), arguments.c_str(), scratch_.c_str()}, SHORTCUT_OTHER_WORKING_FOLDER},
        {{target.c_str(), arguments.c_str(), slashed.c_str()}, SHORTCUT_OTHER_WORKING_FOLDER},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf8(ShortcutReasonKey(c.reason)));
        EXPECT_EQ(ShortcutDifference(c.asked, read), c.reason);
    }
}

}  // namespace
