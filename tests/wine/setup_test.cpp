// The setup as a packager ships it (tests/wine/support/make-test-setups.sh builds one
// per case): the product's identity in the entry, upgrades in place and
// downgrades, class paths of any length, a bundled Java, install folders
// that cannot be used, and failures that leave nothing saying the product is
// installed. Every setup is started with an exact command line.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <string>
#include <vector>

#include "exit_codes.h"
#include "harness.h"
#include "probe_record.h"
#include "product_life.h"

namespace {

std::wstring TestSetup(const std::wstring& name)
{
    return ProgramPath((L"test-setups\\" + name + L".exe").c_str());
}

std::string ProgramsListed()
{
    return CaptureOutput(SystemProgramPath(L"uninstaller.exe"), L"uninstaller --list");
}

bool Lists(const std::string& listing, const std::string& line)
{
    return ("\n" + listing).find("\n" + line) != std::string::npos;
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

const DWORD kInstalled = 0, kFailed = 2, kFolderRefused = 3, kArgumentTooLong = 4, kNewerInstalled = 5,
            kOldFilesStayed = 6;

class PackagedSetup : public testing::Test {
protected:
    void SetUp() override
    {
        std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
        scratch_ = FreshScratchFolder(L"setup\\" + std::wstring(name.begin(), name.end()));
        ASSERT_FALSE(scratch_.empty());
        for (const wchar_t* setup : {L"v1", L"v2", L"v2-stuck", L"jars40", L"bundled", L"folder-entries"})
            ASSERT_TRUE(PathExists(TestSetup(setup))) << Utf8(setup) << " is built next to the programs";
        ForgetTheProduct();
        programFilesFolder_ = ShellFolder(CSIDL_PROGRAM_FILESX86) + L"\\Quorvane";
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
        EXPECT_FALSE(Lists(ProgramsListed(), "Quorvane|||"));
    }

    std::wstring scratch_, programFilesFolder_;
};

// A probe as javaw.exe on the path, recording into record, for a start
// from the shortcut; the variables come back when it goes out of scope.
class JavaOnPath {
public:
    JavaOnPath(const std::wstring& folder, const std::wstring& record)
        : path_(L"PATH"), classpath_(L"classpath"), probe_(L"QUORVANE_PROBE_RECORD")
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
    const std::wstring folder = scratch_ + L"\\Apps\\Quorvane";
    std::wstring dayBefore = LocalDate();
    ASSERT_EQ(Run(L"v1", L"/S /D=" + scratch_ + L"\\Apps"), kInstalled);
    std::wstring dayAfter = LocalDate();

    EntryValues entry;
    ASSERT_TRUE(ReadUninstallEntry(KEY_WOW64_32KEY, &entry));
    EXPECT_EQ(entry[L"DisplayVersion"].data, L"1.0");
    EXPECT_EQ(entry[L"Publisher"].data, L"Quorvane Test Works");
    EXPECT_EQ(entry[L"URLInfoAbout"].data, L"https://quorvane.test/help");
    EXPECT_EQ(entry[L"HelpLink"].data, L"https://quorvane.test/help");
    EXPECT_TRUE(entry[L"InstallDate"].data == dayBefore || entry[L"InstallDate"].data == dayAfter)
        << Utf8(entry[L"InstallDate"].data);
    for (const wchar_t* name : {L"DisplayVersion", L"Publisher", L"URLInfoAbout", L"HelpLink", L"InstallDate"})
        EXPECT_EQ(entry[name].type, static_cast<DWORD>(REG_SZ)) << Utf8(name);
    EXPECT_EQ(entry[L"InstallLocation"].data, folder);
    // What Wine's Add/Remove Programs lists.
    EXPECT_TRUE(Lists(ProgramsListed(), "Quorvane|||Quorvane"));

    // The payload's read-only file is read-only installed; the others are not.
    DWORD fixed = GetFileAttributesW((folder + L"\\lib\\fixed.dat").c_str());
    DWORD app = GetFileAttributesW((folder + L"\\lib\\app.jar").c_str());
    ASSERT_NE(fixed, INVALID_FILE_ATTRIBUTES);
    ASSERT_NE(app, INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(fixed & FILE_ATTRIBUTE_READONLY);
    EXPECT_FALSE(app & FILE_ATTRIBUTE_READONLY);
}

TEST_F(PackagedSetup, AnUpgradeLandsInTheInstalledFolderAndLeavesNoOldFiles)
{
    const std::wstring folder = scratch_ + L"\\My Apps\\Quorvane";
    ASSERT_EQ(Run(L"v1", L"/S /D=" + scratch_ + L"\\My Apps"), kInstalled);
    ASSERT_EQ(FileText(folder + L"\\lib\\old.jar"), "old 1.0\n");
    ASSERT_EQ(EntryValue(L"DisplayVersion"), L"1.0");

    ASSERT_EQ(Run(L"v2", L"/S"), kInstalled);
    std::vector<std::wstring> v2 = {L"lib\\", L"lib\\app.jar", L"lib\\fixed.dat", L"lib\\new.jar", L"remover.exe",
                                    L"starter.exe"};
    EXPECT_EQ(FilesBelow(folder), v2);
    EXPECT_EQ(FileText(folder + L"\\lib\\app.jar"), "app 2.0\n");
    EXPECT_EQ(EntryValue(L"DisplayVersion"), L"2.0");
    EXPECT_EQ(EntryValue(L"InstallLocation"), folder);
    EXPECT_EQ(ReadShortcut(ProductShortcutPath()).target, folder + L"\\starter.exe");
    EXPECT_FALSE(PathExists(programFilesFolder_));
}

TEST_F(PackagedSetup, ADowngradeIsRefusedUnlessTheSwitchAllowsIt)
{
    const std::wstring folder = scratch_ + L"\\Apps\\Quorvane";
    ASSERT_EQ(Run(L"v2", L"/S /D=" + scratch_ + L"\\Apps"), kInstalled);
    std::vector<std::wstring> v2 = FilesBelow(folder);
    ASSERT_EQ(v2.size(), 6u);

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
// runs: files stayed (code 3). The installed version stays as it was.
TEST_F(PackagedSetup, AnUpgradeStopsWhenTheInstalledFilesCannotBeRemoved)
{
    const std::wstring folder = scratch_ + L"\\Apps\\Quorvane";
    ASSERT_EQ(Run(L"v1", L"/S /D=" + scratch_ + L"\\Apps"), kInstalled);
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

// The product running, with the real remover the setup carries: what stays
// of v1 depends on the order the folder lists in (the walk gives up on a
// folder whose entries stayed), but it is v1's and holds the held file;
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
        const std::wstring folder = picked + L"\\Quorvane", heldPath = folder + L"\\" + heldFile;
        ASSERT_EQ(Run(L"v1", L"/S /D=" + picked), kInstalled);
        const std::vector<std::wstring> v1 = FilesBelow(folder);
        ASSERT_EQ(v1.size(), 6u);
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
        EXPECT_EQ(FilesBelow(folder), (std::vector<std::wstring>{L"lib\\", L"lib\\app.jar", L"lib\\fixed.dat",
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
    const std::wstring picked = scratch_ + L"\\My Apps", folder = picked + L"\\Quorvane";
    const std::wstring remover = folder + L"\\remover.exe", jar = folder + L"\\lib\\app.jar";
    bool showedWindow = true;
    ASSERT_EQ(RunSetup(ProgramPath(L"quorvane-setup.exe"), L"/S /D=" + picked, &showedWindow), kInstalled);
    const std::vector<std::wstring> installed = FilesBelow(folder);
    ASSERT_EQ(installed, (std::vector<std::wstring>{L"lib\\", L"lib\\app.jar", L"remover.exe", L"starter.exe"}));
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
    EXPECT_TRUE(Lists(ProgramsListed(), "Quorvane|||Quorvane"));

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
    };
    const FailureCase cases[] = {
        {"a file where the folder goes",
         [](const std::wstring& picked, HANDLE*) { return WriteTextFile(picked + L"\\Quorvane", "a file"); }},
        {"a file of the product in use",
         [](const std::wstring& picked, HANDLE* held) {
             std::wstring jar = picked + L"\\Quorvane\\lib\\app.jar";
             if (!MakeFolder(picked + L"\\Quorvane\\lib") || !WriteTextFile(jar, "running"))
                 return false;
             *held = CreateFileW(jar.c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
             return *held != INVALID_HANDLE_VALUE;
         }},
        {"a folder where the shortcut goes",
         [](const std::wstring&, HANDLE*) { return MakeFolder(ProductShortcutPath()); }},
    };
    int index = 0;
    for (const FailureCase& failure : cases) {
        SCOPED_TRACE(failure.what);
        const std::wstring picked = scratch_ + L"\\case" + std::to_wstring(index++);
        HANDLE held = INVALID_HANDLE_VALUE;
        ASSERT_TRUE(MakeFolder(picked));
        ASSERT_TRUE(failure.make(picked, &held));
        EXPECT_EQ(Run(L"v1", L"/S /D=" + picked), kFailed);
        if (held != INVALID_HANDLE_VALUE)
            CloseHandle(held);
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
    const std::wstring planted = std::wstring(expanded) + L"\\Quorvane";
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
        {L"/S /D=" + s + L"\\Dots\\Quorvane.", s + L"\\Dots"},
        {L"/S /D=" + s + L"\\Blank \\Apps", s + L"\\Blank "},
        {L"/S /D=" + s + L"\\Double\\\\Apps", s + L"\\Double"},
        {L"/S /D=T:\\", L"T:\\Quorvane"},
        {L"/S /D=T:", L"T:\\Quorvane"},
        {L"/S /D=" + s + L"\\%USERNAME%", s + L"\\%USERNAME%"},
        {L"/S /D=" + s + L"\\%PATH%", s + L"\\%PATH%"},
        {L"/S /D=" + longFolder, longFolder},
        {L"/S /D=" + std::wstring(windows), std::wstring(windows) + L"\\Quorvane"},
        {L"/S /D=" + startMenu, startMenu + L"\\Quorvane"},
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
        const std::wstring picked = scratch_ + L"\\" + name, folder = picked + L"\\Quorvane";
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
        const std::wstring folder = picked + L"\\Quorvane";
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

    const std::wstring folder = L"T:\\fe\\Quorvane";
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
    const std::wstring picked = scratch_ + L"\\My Apps", folder = picked + L"\\Quorvane";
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

}  // namespace
