// The remover's whole sequence in-process (main.cpp and the rest of its
// sources, built with recording wrappers): boxes, registry calls, library
// loads and the walk's file calls in one recorded order, the boxes answered
// from a script. What is asserted is the order and the boxes, never the
// walk's inner calls: any line that is not a box, registry or library line is
// a file call.
#include <gtest/gtest.h>
#include <shlobj.h>

#include <algorithm>
#include <cwctype>
#include <map>
#include <string>
#include <vector>

#include "../product_name.h"
#include "exit_codes.h"
#include "harness.h"
#include "product_life.h"
#include "remover_texts.h"
#include "sequence_recorder_state.h"
#include "tree.h"
#include "uninstall_entry.h"

namespace {

bool StartsWith(const std::wstring& line, const wchar_t* prefix)
{
    return line.compare(0, wcslen(prefix), prefix) == 0;
}

bool IsBoxCall(const std::wstring& line)
{
    return StartsWith(line, kBoxCall);
}

bool IsFileCall(const std::wstring& line)
{
    return !StartsWith(line, kBoxCall) && !StartsWith(line, kRegistryCall) && !StartsWith(line, kLibraryCall);
}

// A deletion of the product's own entry, in whichever view: "...\Uninstall\<product>"
// ends the key's path ("<product> Tools" is another product's).
bool IsEntryRemoval(const std::wstring& line)
{
    if (!StartsWith(line, L"registry delete "))
        return false;
    std::wstring folded = line;
    for (wchar_t& unit : folded)
        unit = static_cast<wchar_t>(towlower(unit));
    const std::wstring key = L"\\uninstall\\" + ProductNameInCase<wchar_t>(false);
    size_t at = folded.find(key);
    return at != std::wstring::npos && (at + key.size() == folded.size() || folded[at + key.size()] == L' ');
}

template <typename Predicate>
std::vector<size_t> Positions(const std::vector<std::wstring>& calls, Predicate matches)
{
    std::vector<size_t> positions;
    for (size_t i = 0; i < calls.size(); ++i) {
        if (matches(calls[i]))
            positions.push_back(i);
    }
    return positions;
}

std::string Listing(const std::vector<std::wstring>& calls)
{
    std::string text;
    for (size_t i = 0; i < calls.size() && i < 200; ++i)
        text += std::to_string(i) + ": " + Utf8(calls[i].substr(0, 200)) + "\n";
    return text;
}

struct ExpectedBox {
    std::wstring text;
    UINT style;
};

// Each box whole: text, caption, style (buttons and icon), no owner.
void ExpectBoxes(const std::vector<ExpectedBox>& expected)
{
    const std::vector<RecordedBox>& boxes = Script().boxes;
    ASSERT_EQ(boxes.size(), expected.size()) << Listing(RecordedCalls());
    for (size_t i = 0; i < boxes.size(); ++i) {
        SCOPED_TRACE("box " + std::to_string(i + 1));
        EXPECT_TRUE(boxes[i].text == expected[i].text) << Utf8(boxes[i].text.substr(0, 300));
        EXPECT_TRUE(boxes[i].caption == kProductName) << Utf8(boxes[i].caption);
        EXPECT_EQ(boxes[i].style, expected[i].style);
        EXPECT_EQ(boxes[i].owner, HWND(NULL));
    }
    EXPECT_EQ(Script().unscripted, 0);
}

class RemovalSequence : public testing::Test {
protected:
    void SetUp() override
    {
        std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
        scratch_ = FreshScratchFolder(L"sequence\\" + std::wstring(name.begin(), name.end()));
        RecordedCalls().clear();
        OpenHandles() = 0;
        Simulation() = SimulatedFileSystem();
        ScriptedDrives().clear();
        Script() = SequenceScript();
        DeleteUninstallEntry(kProductName);
        ASSERT_TRUE(CreateUninstallEntry(kProductName, kProductName, L"x"));
        ASSERT_TRUE(CreateUninstallEntry(L"" PRODUCT_NAME " Tools", L"" PRODUCT_NAME " Tools", L"tools.exe"));
        ASSERT_TRUE(UninstallEntryExists(kProductName));
    }

    void TearDown() override
    {
        Script() = SequenceScript();
        ScriptedDrives().clear();
        DeleteUninstallEntry(kProductName);
        DeleteUninstallEntry(L"" PRODUCT_NAME " Tools");
    }

    // The silent run's exit code.
    int RunSilent(const std::wstring& folder)
    {
        std::wstring tail = L"/S " + folder;
        std::vector<wchar_t> argument(tail.begin(), tail.end());
        argument.push_back(0);
        return RecordedRemoverMain(GetModuleHandleW(NULL), NULL, argument.data(), SW_SHOWNORMAL);
    }

    void Run(const std::wstring& tail, const std::vector<int>& answers)
    {
        Script().answers = answers;
        std::vector<wchar_t> argument(tail.begin(), tail.end());
        argument.push_back(0);
        EXPECT_EQ(RecordedRemoverMain(GetModuleHandleW(NULL), NULL, argument.data(), SW_SHOWNORMAL), 0);
        EXPECT_TRUE(UninstallEntryExists(L"" PRODUCT_NAME " Tools"));
    }

    std::wstring scratch_;
};

bool AllExist(const std::vector<std::wstring>& paths)
{
    return std::all_of(paths.begin(), paths.end(), [](const std::wstring& path) { return PathExists(path); });
}

TEST_F(RemovalSequence, TreeGoesFirstThenTheEntryThenTheClosingBox)
{
    std::wstring folder = scratch_ + L"\\app";
    std::vector<std::wstring> files = InstallTreeFiles(MakeInstallFolder(folder));
    ASSERT_TRUE(AllExist(files));
    bool sawRemoval = false;
    Script().beforeCall = [&](const std::wstring& call) {
        if (IsEntryRemoval(call) && !sawRemoval) {
            sawRemoval = true;
            EXPECT_FALSE(PathExists(folder)) << "the entry goes while the tree is still there";
            EXPECT_TRUE(UninstallEntryExists(kProductName));
        }
        if (IsBoxCall(call) && Script().boxes.size() == 1) {
            EXPECT_FALSE(UninstallEntryExists(kProductName)) << "the closing box comes before the entry went";
        }
    };
    Run(folder, {IDYES, IDOK});
    ExpectBoxes({{kConfirm, MB_YESNO | MB_ICONQUESTION}, {kClosingPrefix + folder, MB_OK}});
    EXPECT_TRUE(sawRemoval);
    EXPECT_FALSE(PathExists(folder));
    EXPECT_FALSE(UninstallEntryExists(kProductName));

    const std::vector<std::wstring>& calls = RecordedCalls();
    std::vector<size_t> boxes = Positions(calls, IsBoxCall), fileCalls = Positions(calls, IsFileCall),
                        removals = Positions(calls, IsEntryRemoval);
    ASSERT_EQ(boxes.size(), 2u);
    ASSERT_FALSE(fileCalls.empty()) << Listing(calls);
    ASSERT_FALSE(removals.empty()) << Listing(calls);
    EXPECT_LT(boxes[0], fileCalls.front()) << Listing(calls);
    EXPECT_LT(fileCalls.back(), removals.front()) << Listing(calls);
    EXPECT_LT(removals.back(), boxes[1]) << Listing(calls);
}

TEST_F(RemovalSequence, NoChangesNothing)
{
    std::wstring folder = scratch_ + L"\\app";
    std::vector<std::wstring> files = InstallTreeFiles(MakeInstallFolder(folder));
    Run(folder, {IDNO});
    ExpectBoxes({{kConfirm, MB_YESNO | MB_ICONQUESTION}});
    EXPECT_TRUE(Positions(RecordedCalls(), IsEntryRemoval).empty()) << Listing(RecordedCalls());
    EXPECT_TRUE(AllExist(files));
    EXPECT_TRUE(UninstallEntryExists(kProductName));
}

TEST_F(RemovalSequence, WithoutAFolderOnlyTheControlPanelBox)
{
    std::wstring folder = scratch_ + L"\\app";
    std::vector<std::wstring> files = InstallTreeFiles(MakeInstallFolder(folder));
    Run(L"", {IDOK});
    ExpectBoxes({{kUseControlPanel, MB_OK}});
    EXPECT_TRUE(Positions(RecordedCalls(), IsFileCall).empty()) << Listing(RecordedCalls());
    EXPECT_TRUE(Positions(RecordedCalls(), IsEntryRemoval).empty()) << Listing(RecordedCalls());
    EXPECT_TRUE(UninstallEntryExists(kProductName));
    EXPECT_TRUE(AllExist(files));
}

// A refused folder: kept whole, the entry still goes, and the warning box comes after it.
void ExpectRefusedInOrder(const std::wstring& argument, const std::vector<std::wstring>& files)
{
    ExpectBoxes({{kConfirm, MB_YESNO | MB_ICONQUESTION}, {kKeptPrefix + argument, MB_OK | MB_ICONWARNING}});
    EXPECT_TRUE(AllExist(files)) << "a refused folder was walked";
    EXPECT_FALSE(UninstallEntryExists(kProductName));
    const std::vector<std::wstring>& calls = RecordedCalls();
    std::vector<size_t> boxes = Positions(calls, IsBoxCall), removals = Positions(calls, IsEntryRemoval);
    ASSERT_EQ(boxes.size(), 2u);
    ASSERT_FALSE(removals.empty()) << Listing(calls);
    EXPECT_LT(boxes[0], removals.front()) << Listing(calls);
    EXPECT_LT(removals.back(), boxes[1]) << Listing(calls);
}

TEST_F(RemovalSequence, RefusedFolderKeepsItsTreeAndLosesItsEntry)
{
    std::wstring folder = scratch_ + L"\\app";
    std::vector<std::wstring> files = InstallTreeFiles(MakeInstallFolder(folder));
    // The temp folder, pointed into the scratch folder for this test: a check
    // that failed open would delete only that.
    std::wstring temp = scratch_ + L"\\temp";
    std::vector<std::wstring> tempFiles = InstallTreeFiles(MakeInstallFolder(temp));
    wchar_t previousTmp[MAX_PATH] = {}, previousTemp[MAX_PATH] = {};
    DWORD tmpLength = GetEnvironmentVariableW(L"TMP", previousTmp, MAX_PATH);
    DWORD tempLength = GetEnvironmentVariableW(L"TEMP", previousTemp, MAX_PATH);
    ASSERT_TRUE(SetEnvironmentVariableW(L"TMP", temp.c_str()) && SetEnvironmentVariableW(L"TEMP", temp.c_str()));
    wchar_t told[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, told);
    EXPECT_EQ(std::wstring(told), temp + L"\\");

    // A shell folder of the prefix's own (never a link out of it) through a
    // drive that is a share of C:, as a mapped drive is on Windows: its final
    // path names the share, the folder's own names C: or P:, and only the
    // file identity tells that both are one. Under Wine every spelling's final
    // path gives the folder back, which hides that comparison.
    std::wstring templates = ShellFolder(CSIDL_TEMPLATES), canary;
    ASSERT_EQ(templates.compare(0, 3, L"C:\\"), 0) << Utf8(templates);
    ASSERT_NO_FATAL_FAILURE(PlaceCanary(templates, &canary));
    // A new folder below the Windows folder, through the same share: neither
    // its path nor its final path names the Windows folder, only the
    // identity of the folder above it, opened by that final path.
    wchar_t windowsFolder[MAX_PATH] = {};
    ASSERT_GT(GetWindowsDirectoryW(windowsFolder, MAX_PATH), 0u);
    std::wstring below = std::wstring(windowsFolder) + L"\\quorvane-sequence-climb";
    ASSERT_EQ(below.compare(0, 3, L"C:\\"), 0) << Utf8(below);
    ASSERT_FALSE(IsLink(windowsFolder));
    ASSERT_TRUE(MakeFolder(below));
    std::wstring belowCanary;
    ASSERT_NO_FATAL_FAILURE(PlaceCanary(below, &belowCanary));
    // Documents through the share: below no folder of Windows' own, so that
    // only its own identity tells.
    std::wstring documents = ShellFolder(CSIDL_PERSONAL), documentsCanary;
    ASSERT_EQ(documents.compare(0, 3, L"C:\\"), 0) << Utf8(documents);
    ASSERT_NO_FATAL_FAILURE(PlaceCanary(documents, &documentsCanary));

    struct {
        const char* what;
        std::wstring argument;
        std::vector<std::wstring> files;
        bool throughShare;
    } cases[] = {
        {"a dot-dot component", folder + L"\\lib\\..", files, false},
        {"the temp folder", temp, tempFiles, false},
        {"a shell folder through a share of its drive", L"S:" + templates.substr(2), {canary}, true},
        {"a folder below the Windows folder through a share of its drive",
         L"S:" + below.substr(2),
         {belowCanary},
         true},
        {"Documents through a share of its drive", L"S:" + documents.substr(2), {documentsCanary}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Script() = SequenceScript();
        RecordedCalls().clear();
        DriveSharedAs() = c.throughShare ? SharedDrive{L"S:", L"quorvane\\c$"} : SharedDrive();
        ASSERT_TRUE(CreateUninstallEntry(kProductName, kProductName, L"x"));
        ASSERT_TRUE(UninstallEntryExists(kProductName));
        Script().beforeCall = [&](const std::wstring& call) {
            if (IsEntryRemoval(call)) {
                EXPECT_TRUE(AllExist(c.files));
            }
        };
        Run(c.argument, {IDYES, IDOK});
        DriveSharedAs() = SharedDrive();
        ExpectRefusedInOrder(c.argument, c.files);
    }
    DeleteFileW(canary.c_str());
    DeleteFileW(belowCanary.c_str());
    DeleteFileW(documentsCanary.c_str());
    EXPECT_TRUE(RemoveDirectoryW(below.c_str()));
    SetEnvironmentVariableW(L"TMP", tmpLength ? previousTmp : NULL);
    SetEnvironmentVariableW(L"TEMP", tempLength ? previousTemp : NULL);
}

bool Holds(const std::vector<size_t>& nodes, size_t node)
{
    return std::find(nodes.begin(), nodes.end(), node) != nodes.end();
}

TEST_F(RemovalSequence, ProgramsSubfolderThatIsALinkIsNeverEntered)
{
    // The user's Programs folder with Windows' answers, simulated over real
    // files of the same paths (so that the shell reads its shortcuts): an
    // open that does not follow a link gives the link itself, where Wine
    // follows it and the kind check refuses it first. Beside the product's
    // own subfolder, a subfolder that is a link to a folder two levels down,
    // whose product shortcut only the link leads to directly.
    std::wstring folder = scratch_ + L"\\app";
    std::vector<std::wstring> files = InstallTreeFiles(MakeInstallFolder(folder));
    ASSERT_TRUE(AllExist(files));
    std::wstring programs = scratch_ + L"\\Programs";
    std::vector<std::wstring> shortcuts = {programs + L"\\" PRODUCT_NAME ".lnk",
                                           programs + L"\\" PRODUCT_NAME "\\" PRODUCT_NAME ".lnk",
                                           programs + L"\\Deep\\Target\\" PRODUCT_NAME ".lnk"};
    ASSERT_TRUE(MakeFolder(programs + L"\\" PRODUCT_NAME) && MakeFolder(programs + L"\\Deep\\Target"));
    for (const std::wstring& shortcut : shortcuts)
        ASSERT_TRUE(MakeShortcut(shortcut, folder + L"\\app.jar") && ReadShortcut(shortcut).read) << Utf8(shortcut);

    SimulatedFileSystem& fs = Simulation();
    fs.on = true;
    fs.mounted = true;
    fs.rootPath = L"\\\\?\\" + programs;
    size_t deep = AddSimulatedNode(SimulatedNode::FOLDER, 0, L"Deep");
    size_t target = AddSimulatedNode(SimulatedNode::FOLDER, deep, L"Target");
    size_t behindLink = AddSimulatedNode(SimulatedNode::FILE, target, L"" PRODUCT_NAME ".lnk");
    size_t link = AddSimulatedNode(SimulatedNode::LINK, 0, L"Linked");
    fs.nodes[link].target = target;
    size_t own = AddSimulatedNode(SimulatedNode::FOLDER, 0, kProductName);
    size_t inOwn = AddSimulatedNode(SimulatedNode::FILE, own, L"" PRODUCT_NAME ".lnk");
    size_t top = AddSimulatedNode(SimulatedNode::FILE, 0, L"" PRODUCT_NAME ".lnk");
    ASSERT_EQ(SimulatedPathOf(top), L"\\\\?\\" + shortcuts[0]);
    ASSERT_EQ(SimulatedPathOf(behindLink), L"\\\\?\\" + shortcuts[2]);
    Script().shellFolders = {{CSIDL_PROGRAMS, programs}};

    Run(folder, {IDYES, IDOK});
    ExpectBoxes({{kConfirm, MB_YESNO | MB_ICONQUESTION}, {kClosingPrefix + folder, MB_OK}});
    EXPECT_FALSE(PathExists(folder));
    // The scan ran on the simulated folder: the product's shortcuts in it and
    // in its own subfolder went, that subfolder too.
    EXPECT_TRUE(fs.nodes[top].gone && fs.nodes[inOwn].gone && fs.nodes[own].gone) << Listing(RecordedCalls());
    EXPECT_TRUE(Holds(fs.listedFolders, deep));
    // Nothing through the link.
    EXPECT_FALSE(Holds(fs.listedFolders, link)) << "the link was entered\n" << Listing(RecordedCalls());
    EXPECT_FALSE(Holds(fs.listedFolders, target)) << Listing(RecordedCalls());
    for (size_t node : {link, target, behindLink}) {
        SCOPED_TRACE(Utf8(SimulatedPathOf(node)));
        EXPECT_FALSE(fs.nodes[node].gone);
        EXPECT_FALSE(Holds(fs.deletionsAsked, node));
        EXPECT_FALSE(Holds(fs.openedForDeletion, node));
    }
    EXPECT_FALSE(fs.nodes[deep].gone);
    EXPECT_EQ(OpenHandles(), 0);
}

TEST_F(RemovalSequence, WithoutTheShellsFolderCallsNothingIsWalked)
{
    std::wstring folder = scratch_ + L"\\app";
    std::vector<std::wstring> files = InstallTreeFiles(MakeInstallFolder(folder));
    struct {
        const char* what;
        std::vector<std::wstring> failingLibraries;
        std::vector<std::string> missingFunctions;
        // The failed call that shows the remover met the failure: its verb and the name it holds.
        std::wstring verb, name;
    } cases[] = {
        {"shell32 does not load", {L"shell32.dll"}, {}, L"library load ", L"shell32"},
        {"SHGetFolderPathW is missing", {}, {"SHGetFolderPathW"}, L"library find ", L"shgetfolderpathw"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Script() = SequenceScript();
        RecordedCalls().clear();
        ASSERT_TRUE(CreateUninstallEntry(kProductName, kProductName, L"x"));
        ASSERT_TRUE(UninstallEntryExists(kProductName));
        Script().failingLibraries = c.failingLibraries;
        Script().missingFunctions = c.missingFunctions;
        Run(folder, {IDYES, IDOK});
        const std::vector<std::wstring>& calls = RecordedCalls();
        bool met = std::any_of(calls.begin(), calls.end(), [&](const std::wstring& call) {
            std::wstring folded = call;
            for (wchar_t& unit : folded)
                unit = static_cast<wchar_t>(towlower(unit));
            const std::wstring failed = L" failed";
            return StartsWith(call, c.verb.c_str()) && folded.find(c.name) != std::wstring::npos
                && folded.size() > failed.size()
                && folded.compare(folded.size() - failed.size(), failed.size(), failed) == 0;
        });
        EXPECT_TRUE(met) << "the remover never met what was made to fail\n" << Listing(calls);
        ExpectRefusedInOrder(folder, files);
    }
}

TEST_F(RemovalSequence, WithoutTheKnownFolderManagerTheListStillDecides)
{
    // The manager cannot be made: the shell's list decides alone, neither
    // refusing every folder nor none. The user's Music is pointed into the
    // scratch folder for this test, so a check that failed open deletes only that.
    std::wstring app = scratch_ + L"\\app", music = scratch_ + L"\\music";
    std::vector<std::wstring> appFiles = InstallTreeFiles(MakeInstallFolder(app));
    std::vector<std::wstring> musicFiles = InstallTreeFiles(MakeInstallFolder(music));
    MovedShellFolder moved(L"My Music", music);
    ASSERT_TRUE(moved.moved());
    struct {
        const char* what;
        std::wstring argument;
        std::vector<std::wstring> files;
        bool walked;
    } cases[] = {
        {"a folder of the product's", app, appFiles, true},
        {"the user's Music, which the list names", music, musicFiles, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Script() = SequenceScript();
        RecordedCalls().clear();
        ASSERT_TRUE(CreateUninstallEntry(kProductName, kProductName, L"x"));
        Script().missingFunctions = {"CoCreateInstance"};
        Run(c.argument, {IDYES, IDOK});
        const std::vector<std::wstring>& calls = RecordedCalls();
        EXPECT_TRUE(std::find(calls.begin(), calls.end(), L"library find CoCreateInstance failed") != calls.end())
            << "the remover never met the missing call\n"
            << Listing(calls);
        if (c.walked) {
            ExpectBoxes({{kConfirm, MB_YESNO | MB_ICONQUESTION}, {kClosingPrefix + c.argument, MB_OK}});
            EXPECT_FALSE(PathExists(c.argument));
        } else {
            ExpectRefusedInOrder(c.argument, c.files);
        }
    }
}

// The protected folders are gathered once a run: one listing of the known
// folders, and no folder opened twice to be compared, however many Programs
// subfolders the shortcut scan empties and asks about.
TEST_F(RemovalSequence, TheProtectedFoldersAreGatheredOnceARun)
{
    for (int subfolders : {0, 1, 3}) {
        SCOPED_TRACE(std::to_string(subfolders) + " Programs subfolders");
        std::wstring round = scratch_ + L"\\" + std::to_wstring(subfolders);
        std::wstring folder = round + L"\\app";
        std::vector<std::wstring> files = InstallTreeFiles(MakeInstallFolder(folder));
        ASSERT_TRUE(AllExist(files));
        std::wstring programs = round + L"\\Programs";
        std::vector<std::wstring> emptied;
        std::vector<std::wstring> shortcuts = {programs + L"\\" PRODUCT_NAME ".lnk"};
        for (int i = 0; i < subfolders; ++i) {
            emptied.push_back(programs + L"\\" PRODUCT_NAME " " + std::to_wstring(i));
            shortcuts.push_back(emptied.back() + L"\\" PRODUCT_NAME ".lnk");
        }
        ASSERT_TRUE(MakeFolder(programs));
        for (const std::wstring& made : emptied)
            ASSERT_TRUE(MakeFolder(made));
        for (const std::wstring& shortcut : shortcuts)
            ASSERT_TRUE(MakeShortcut(shortcut, folder + L"\\app.jar") && ReadShortcut(shortcut).read) << Utf8(shortcut);
        ASSERT_TRUE(CreateUninstallEntry(kProductName, kProductName, L"x"));
        Script() = SequenceScript();
        Script().shellFolders = {{CSIDL_PROGRAMS, programs}};
        RecordedCalls().clear();
        OpensByPath().clear();
        KnownFolderEnumerations() = 0;

        EXPECT_EQ(RunSilent(folder), SILENT_TREE_GONE);
        EXPECT_FALSE(PathExists(folder));
        for (const std::wstring& shortcut : shortcuts)
            EXPECT_FALSE(PathExists(shortcut)) << Utf8(shortcut);
        for (const std::wstring& gone : emptied)
            EXPECT_FALSE(PathExists(gone)) << "an emptied subfolder of the product's stayed: " << Utf8(gone);
        EXPECT_EQ(KnownFolderEnumerations(), 1);
        std::map<std::wstring, int> opens;
        for (const auto& opened : OpensByPath()) {
            std::wstring folded = opened.first;
            for (wchar_t& unit : folded)
                unit = static_cast<wchar_t>(towupper(unit));
            while (folded.size() > 7 && folded.back() == L'\\')
                folded.pop_back();
            opens[folded] += opened.second;
        }
        // The shortcut scan lists its four folders through handles of its own.
        std::vector<std::wstring> scanned;
        for (int id : {CSIDL_PROGRAMS, CSIDL_COMMON_PROGRAMS, CSIDL_DESKTOPDIRECTORY, CSIDL_COMMON_DESKTOPDIRECTORY}) {
            std::wstring path = L"\\\\?\\" + (id == CSIDL_PROGRAMS ? programs : ShellFolder(id));
            for (wchar_t& unit : path)
                unit = static_cast<wchar_t>(towupper(unit));
            scanned.push_back(path);
        }
        ASSERT_FALSE(opens.empty()) << "no folder was opened to be compared";
        for (const auto& opened : opens) {
            bool scan = std::find(scanned.begin(), scanned.end(), opened.first) != scanned.end();
            EXPECT_EQ(opened.second, scan ? std::min(opened.second, 2) : 1)
                << "opened more than once to be compared: " << Utf8(opened.first);
        }
    }
}

// A card reader with nothing in it (R:), two shares whose servers cannot be
// reached, and a second removable drive that answers (Q:, a simulated tree):
// once an open of a protected folder on R: (or on a share) fails for another
// reason than a missing name, the run opens nothing more there, and compares
// what lies there by its text alone. Folders on the fixed scratch drive and
// on Q: are still opened, each once, and decide as their opens say: the
// Favorites named by the 8.3 short name of a scratch folder, and Q:'s Videos,
// a link to Q:\stick\Media\Films, protect those folders only through their opens.
// Every open to compare is a CreateFileW; the install folder's own opens are
// NtCreateFile's.
TEST_F(RemovalSequence, AFolderOnADriveThatCannotAnswerCostsOneOpenThatDriveARun)
{
    // The platform maps the statuses the scripted drives answer to the errors they give.
    ASSERT_EQ(RtlNtStatusToDosError(STATUS_NO_MEDIA_IN_DEVICE), static_cast<ULONG>(ERROR_NOT_READY));
    ASSERT_EQ(RtlNtStatusToDosError(STATUS_BAD_NETWORK_PATH), static_cast<ULONG>(ERROR_BAD_NETPATH));
    const std::wstring scratchRoot = scratch_.substr(0, 3);
    ASSERT_EQ(GetDriveTypeW(scratchRoot.c_str()), static_cast<UINT>(DRIVE_FIXED)) << Utf8(scratchRoot);
    const std::wstring favorites = scratch_ + L"\\favorites-kept";
    std::vector<std::wstring> favoriteFiles = InstallTreeFiles(MakeInstallFolder(favorites));
    ASSERT_TRUE(AllExist(favoriteFiles));
    wchar_t shortForm[MAX_PATH] = {};
    DWORD shortLength = GetShortPathNameW(favorites.c_str(), shortForm, MAX_PATH);
    ASSERT_TRUE(shortLength > 0 && shortLength < MAX_PATH);
    const std::wstring favoritesShort = shortForm;
    ASSERT_EQ(favoritesShort.find(L"favorites-kept"), std::wstring::npos) << Utf8(favoritesShort);
    const std::wstring stick = L"Q:\\stick";

    enum Place { FIXED, FAVORITES, STICK_FILMS, STICK_PRODUCT, ON_CARD };
    struct Case {
        const char* what;
        Place place;
        const wchar_t* onCard;  // the install folder below R:\, for ON_CARD
        int code;
        int cardOpens;  // opens to compare on R:
        bool cardEmpty = false;
    } cases[] = {
        {"a product folder on the fixed drive", FIXED, L"", SILENT_TREE_GONE, 1},
        {"the folder the Favorites' short name leads to", FAVORITES, L"", SILENT_REFUSED, 1},
        {"the stick's folder its Videos link leads to", STICK_FILMS, L"", SILENT_REFUSED, 1},
        {"a product folder on the stick", STICK_PRODUCT, L"", SILENT_TREE_GONE, 1},
        // The text decides: nothing is opened to compare.
        {"the card's Music, in use", ON_CARD, L"Music", SILENT_REFUSED, 0},
        {"above the card's Documents", ON_CARD, L"Home", SILENT_REFUSED, 0},
        {"below the card's AppData\\Microsoft, Windows' own", ON_CARD, L"AppData\\Microsoft\\" PRODUCT_NAME,
         SILENT_REFUSED, 0},
        // Not refused by the rules: there, but not to be opened.
        {"below the card's Music", ON_CARD, L"Music\\" PRODUCT_NAME, SILENT_FILES_STAYED, 1},
        {"a product folder beside the card's folders", ON_CARD, L"" PRODUCT_NAME, SILENT_FILES_STAYED, 1},
        // A card in the drive that lacks the folders: a missing name is no
        // reason to stop, and each of the four is opened.
        {"a product folder, the card in the drive and empty", FIXED, L"", SILENT_TREE_GONE, 4, true},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::wstring roundFolder = scratch_ + L"\\" + std::to_wstring(round++);
        ASSERT_TRUE(MakeFolder(roundFolder));
        Simulation() = SimulatedFileSystem();
        SimulatedFileSystem& fs = Simulation();
        fs.on = true;
        fs.mounted = true;
        fs.rootPath = L"\\\\?\\" + stick;
        // Each a level below the root, so that the folder above its parent is simulated too.
        size_t films =
            AddSimulatedNode(SimulatedNode::FOLDER, AddSimulatedNode(SimulatedNode::FOLDER, 0, L"Media"), L"Films");
        size_t film = AddSimulatedNode(SimulatedNode::FILE, films, L"film.mkv");
        size_t videos = AddSimulatedNode(SimulatedNode::LINK, 0, L"Videos");
        fs.nodes[videos].target = films;
        size_t product =
            AddSimulatedNode(SimulatedNode::FOLDER, AddSimulatedNode(SimulatedNode::FOLDER, 0, L"Apps"), kProductName);
        size_t productFile = AddSimulatedNode(SimulatedNode::FILE, product, L"app.jar");
        ASSERT_EQ(SimulatedPathOf(videos), L"\\\\?\\" + stick + L"\\Videos");

        ScriptedDrives().clear();
        ScriptedDrives().resize(4);
        ScriptedDrive& card = ScriptedDrives()[0];
        card.root = L"R:\\";
        card.answer = c.cardEmpty ? ScriptedDrive::EMPTY : ScriptedDrive::NO_MEDIUM;
        ScriptedDrives()[1].root = L"Q:\\";
        for (int share = 2; share < 4; ++share) {
            ScriptedDrives()[share].root = share == 2 ? L"\\\\offline\\profile\\" : L"\\\\other\\tools\\";
            ScriptedDrives()[share].type = DRIVE_REMOTE;
            ScriptedDrives()[share].answer = ScriptedDrive::NO_SERVER;
        }

        std::wstring argument;
        std::vector<std::wstring> files;
        switch (c.place) {
        case FIXED:
            argument = roundFolder + L"\\app";
            files = InstallTreeFiles(MakeInstallFolder(argument));
            break;
        case FAVORITES:
            argument = favorites;
            files = favoriteFiles;
            break;
        case STICK_FILMS:
            argument = stick + L"\\Media\\Films";
            break;
        case STICK_PRODUCT:
            argument = stick + L"\\Apps\\" + kProductName;
            break;
        case ON_CARD:
            argument = std::wstring(L"R:\\") + c.onCard;
            break;
        }
        ASSERT_TRUE(AllExist(files));
        ASSERT_TRUE(CreateUninstallEntry(kProductName, kProductName, L"x"));
        Script() = SequenceScript();
        // Windows' own below AppData, and four folders in use: the card's
        // come first, then the stick's, the fixed drive's and the shares'.
        Script().shellFolders = {{CSIDL_APPDATA, L"R:\\AppData"},
                                 {CSIDL_PERSONAL, L"R:\\Home\\Documents"},
                                 {CSIDL_MYMUSIC, L"R:\\Music"},
                                 {CSIDL_MYVIDEO, stick + L"\\Videos"},
                                 {CSIDL_FAVORITES, favoritesShort},
                                 {CSIDL_TEMPLATES, L"\\\\offline\\profile\\Templates"},
                                 {CSIDL_ADMINTOOLS, L"\\\\other\\tools\\Admin"}};
        RecordedCalls().clear();
        OpensByPath().clear();

        EXPECT_EQ(RunSilent(argument), c.code) << Listing(RecordedCalls());
        ExpectBoxes({});
        Simulation().on = false;

        auto sum = [](const std::map<std::wstring, int>& opens) {
            int total = 0;
            for (const auto& opened : opens)
                total += opened.second;
            return total;
        };
        const std::vector<ScriptedDrive>& drives = ScriptedDrives();
        EXPECT_EQ(sum(drives[0].createFileOpens), c.cardOpens) << Listing(RecordedCalls());
        EXPECT_EQ(sum(drives[0].ntCreateFileOpens) > 0, c.place == ON_CARD) << "the install folder's own open";
        // Where the set is opened at all, each of the others is opened once:
        // one open for every share together, one for each folder elsewhere.
        int resolved = c.cardOpens > 0 ? 1 : 0;
        EXPECT_EQ(sum(drives[2].createFileOpens) + sum(drives[3].createFileOpens), resolved)
            << Listing(RecordedCalls());
        const std::map<std::wstring, int>& stickOpens = drives[1].createFileOpens;
        auto videosOpens = stickOpens.find(L"\\\\?\\" + stick + L"\\Videos");
        EXPECT_EQ(videosOpens == stickOpens.end() ? 0 : videosOpens->second, resolved);
        EXPECT_EQ(OpensByPath()[L"\\\\?\\" + favoritesShort], resolved);

        if (c.place == FIXED && c.code == SILENT_TREE_GONE) {
            EXPECT_FALSE(PathExists(argument));
        } else {
            EXPECT_TRUE(AllExist(files)) << "a refused folder was walked";
        }
        EXPECT_FALSE(fs.nodes[films].gone || fs.nodes[film].gone || fs.nodes[videos].gone);
        EXPECT_EQ(fs.nodes[product].gone && fs.nodes[productFile].gone, c.place == STICK_PRODUCT);
        EXPECT_TRUE(fs.nodes[productFile].gone || !fs.nodes[product].gone);
        EXPECT_TRUE(AllExist(favoriteFiles));
        EXPECT_EQ(OpenHandles(), 0);
    }
    ScriptedDrives().clear();
}

// A folder that only the known-folder manager names, listed last of all,
// as a folder a program registers: refused, and nothing in it walked.
TEST_F(RemovalSequence, TheLastKnownFolderTheManagerListsIsRefused)
{
    std::wstring registered = scratch_ + L"\\registered";
    std::vector<std::wstring> files = InstallTreeFiles(MakeInstallFolder(registered));
    ASSERT_TRUE(AllExist(files));
    Script() = SequenceScript();
    Script().lastKnownFolder = registered;
    KnownFolderEnumerations() = 0;
    Run(registered, {IDYES, IDOK});
    EXPECT_EQ(KnownFolderEnumerations(), 1);
    ExpectRefusedInOrder(registered, files);
}

// Where a handle cannot say where it is (its final path longer than any
// field), no protected folder can be told apart from it: refused, with the
// warning, and nothing walked.
TEST_F(RemovalSequence, AFolderWhoseFinalPathCannotBeReadIsRefused)
{
    const std::wstring argument = L"S:\\root\\" PRODUCT_NAME;
    for (bool silent : {false, true}) {
        SCOPED_TRACE(silent ? "silent" : "asked");
        Simulation() = SimulatedFileSystem();
        SimulatedFileSystem& fs = Simulation();
        fs.on = true;
        size_t install = AddSimulatedNode(SimulatedNode::FOLDER, 0, kProductName);
        fs.nodes[install].finalPath = L"\\\\?\\S:\\root\\" + std::wstring(40000, L'q');
        size_t file = AddSimulatedNode(SimulatedNode::FILE, install, L"app.jar");
        ASSERT_TRUE(CreateUninstallEntry(kProductName, kProductName, L"x"));
        Script() = SequenceScript();
        RecordedCalls().clear();
        if (silent) {
            EXPECT_EQ(RunSilent(argument), SILENT_REFUSED);
            ExpectBoxes({});
            EXPECT_TRUE(UninstallEntryExists(kProductName));
        } else {
            Run(argument, {IDYES, IDOK});
            ExpectBoxes({{kConfirm, MB_YESNO | MB_ICONQUESTION}, {kKeptPrefix + argument, MB_OK | MB_ICONWARNING}});
        }
        Simulation().on = false;
        EXPECT_FALSE(fs.nodes[file].gone);
        EXPECT_FALSE(fs.nodes[install].gone);
        EXPECT_TRUE(fs.listedFolders.empty()) << Listing(RecordedCalls());
    }
}

// The install folder in the simulated file system, which answers as Windows
// does (and, for one case, as Wine does): "S:\root\<product>", opened inside
// its parent "S:\root". A reparse point that is no link (cloud files) is a
// folder like any other; a link is deleted as a link where the handle holds
// it and left where the handle holds its target, never walked either way. A
// folder that is there but may not be opened is not a mistyped one: silent,
// it ends as a run to be made again (3), not as one that named nothing (1).
TEST_F(RemovalSequence, TheInstallFoldersOwnReparsePointDecidesByItsTag)
{
    const ULONG kCloudFiles = 0x9000701A;
    const std::wstring argument = L"S:\\root\\" PRODUCT_NAME;
    enum Kind { TAGGED_FOLDER, LINK_WINDOWS, LINK_FOLLOWED, DENIED_FOLDER };
    struct Case {
        const char* what;
        Kind kind;
        bool installGoes;  // the install folder's node (the link itself, for a link)
        int silentCode;
        bool insideGoes = true;  // what the install folder holds
    } cases[] = {
        {"a cloud-files folder", TAGGED_FOLDER, true, SILENT_TREE_GONE},
        {"a link the handle holds", LINK_WINDOWS, true, SILENT_REFUSED},
        {"a link the platform followed", LINK_FOLLOWED, false, SILENT_REFUSED},
        {"a folder that may not be opened", DENIED_FOLDER, false, SILENT_FILES_STAYED, false},
    };
    for (const Case& c : cases) {
        for (bool silent : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (silent ? ", silent" : ", asked"));
            Simulation() = SimulatedFileSystem();
            SimulatedFileSystem& fs = Simulation();
            fs.on = true;
            fs.opensFollowLinks = c.kind == LINK_FOLLOWED;
            // Outside the tree: a folder with files and a subfolder, a link's target.
            size_t outside = AddSimulatedNode(SimulatedNode::FOLDER, kOutsideTheTree, L"outside");
            std::vector<size_t> outsideNodes = {outside};
            outsideNodes.push_back(AddSimulatedNode(SimulatedNode::FILE, outside, L"keep.txt"));
            size_t deeper = AddSimulatedNode(SimulatedNode::FOLDER, outside, L"deeper");
            outsideNodes.push_back(deeper);
            outsideNodes.push_back(AddSimulatedNode(SimulatedNode::FILE, deeper, L"keep.txt"));
            size_t install;
            std::vector<size_t> inside;
            if (c.kind == TAGGED_FOLDER || c.kind == DENIED_FOLDER) {
                install = AddSimulatedNode(SimulatedNode::FOLDER, 0, kProductName);
                if (c.kind == TAGGED_FOLDER)
                    fs.nodes[install].reparseTag = kCloudFiles;
                else
                    fs.nodes[install].denied = true;
                inside.push_back(AddSimulatedNode(SimulatedNode::FILE, install, L"app.jar"));
                size_t lib = AddSimulatedNode(SimulatedNode::FOLDER, install, L"lib");
                inside.push_back(lib);
                inside.push_back(AddSimulatedNode(SimulatedNode::FILE, lib, L"util.jar"));
            } else {
                install = AddSimulatedNode(SimulatedNode::LINK, 0, kProductName);
                fs.nodes[install].target = outside;
            }
            size_t sibling = AddSimulatedNode(SimulatedNode::FILE, 0, L"beside.txt");
            ASSERT_TRUE(CreateUninstallEntry(kProductName, kProductName, L"x"));
            Script() = SequenceScript();
            RecordedCalls().clear();

            if (silent) {
                EXPECT_EQ(RunSilent(argument), c.silentCode);
                ExpectBoxes({});
                EXPECT_EQ(UninstallEntryExists(kProductName), c.silentCode != SILENT_TREE_GONE);
            } else {
                Run(argument, {IDYES, IDOK});
                ExpectBoxes({{kConfirm, MB_YESNO | MB_ICONQUESTION}, {kClosingPrefix + argument, MB_OK}});
                EXPECT_FALSE(UninstallEntryExists(kProductName));
            }
            Simulation().on = false;
            EXPECT_EQ(fs.nodes[install].gone, c.installGoes) << Listing(RecordedCalls());
            for (size_t node : inside)
                EXPECT_EQ(fs.nodes[node].gone, c.insideGoes) << Utf8(fs.nodes[node].name);
            for (size_t node : outsideNodes) {
                SCOPED_TRACE(Utf8(SimulatedPathOf(node)));
                EXPECT_FALSE(fs.nodes[node].gone);
                EXPECT_EQ(std::count(fs.deletionsAsked.begin(), fs.deletionsAsked.end(), node), 0);
                EXPECT_EQ(std::count(fs.listedFolders.begin(), fs.listedFolders.end(), node), 0);
            }
            EXPECT_FALSE(fs.nodes[sibling].gone);
            EXPECT_EQ(std::count(fs.listedFolders.begin(), fs.listedFolders.end(), size_t{0}), 0)
                << "the parent was listed";
        }
    }
}

enum FinalPathVolume { DOS_NAME, NT_NAME_ONLY, NO_NAME };

struct SpelledCase {
    const char* what;
    const wchar_t* argument;
    bool asWine;
    bool link;  // the short name is a link's, to a folder outside
    FinalPathVolume volume;
    int silentCode;
};

// The nodes a spelled case is judged on.
struct SpelledTree {
    size_t install;
    std::vector<size_t> inside;
    std::vector<size_t> untouched;  // the folder outside, its file, a file beside the install folder
};

// S:\root\<product> Long (short name QUORVA~1), a folder with files or a link
// to a folder outside, on a volume with the final path forms the case gives.
SpelledTree BuildSpelledCase(const SpelledCase& c)
{
    Simulation() = SimulatedFileSystem();
    SimulatedFileSystem& fs = Simulation();
    fs.on = true;
    fs.opensFollowLinks = c.asWine;
    fs.linksListTargetIdentity = c.asWine;
    fs.noDosName = c.volume != DOS_NAME;
    fs.noNtName = c.volume == NO_NAME;
    SpelledTree tree;
    size_t outside = AddSimulatedNode(SimulatedNode::FOLDER, kOutsideTheTree, L"outside");
    tree.untouched = {outside, AddSimulatedNode(SimulatedNode::FILE, outside, L"keep.txt")};
    tree.install = AddSimulatedNode(c.link ? SimulatedNode::LINK : SimulatedNode::FOLDER, 0, L"" PRODUCT_NAME " Long");
    fs.nodes[tree.install].shortName = L"QUORVA~1";
    if (c.link) {
        fs.nodes[tree.install].target = outside;
    } else {
        tree.inside.push_back(AddSimulatedNode(SimulatedNode::FILE, tree.install, L"app.jar"));
        size_t lib = AddSimulatedNode(SimulatedNode::FOLDER, tree.install, L"lib");
        tree.inside.push_back(lib);
        tree.inside.push_back(AddSimulatedNode(SimulatedNode::FILE, lib, L"util.jar"));
    }
    tree.untouched.push_back(AddSimulatedNode(SimulatedNode::FILE, 0, L"beside.txt"));
    return tree;
}

class SpelledInstallFolder : public RemovalSequence {
protected:
    // The run, boxed or silent, its boxes and its entry as the case expects.
    void RunSpelledCase(const SpelledCase& c, bool silent)
    {
        bool gone = c.silentCode == SILENT_TREE_GONE;
        if (silent) {
            EXPECT_EQ(RunSilent(c.argument), c.silentCode) << Listing(RecordedCalls());
            ExpectBoxes({});
            EXPECT_EQ(UninstallEntryExists(kProductName), !gone);
            return;
        }
        Run(c.argument, {IDYES, IDOK});
        // A folder whose place cannot be read is refused as one in use.
        ExpectBoxes({{kConfirm, MB_YESNO | MB_ICONQUESTION},
                     c.volume == NO_NAME ? ExpectedBox{kKeptPrefix + c.argument, MB_OK | MB_ICONWARNING}
                                         : ExpectedBox{kClosingPrefix + c.argument, MB_OK}});
        EXPECT_FALSE(UninstallEntryExists(kProductName));
    }
};

TEST_F(SpelledInstallFolder, GoesOnlyWhereItIsWhateverItsFinalPathSpells)
{
    // The install folder as a short name (NTFS matches it; the final path
    // holds the long one), and on a volume with no DOS name (a RAM disk,
    // WinFsp, a drive made by DefineDosDevice), boxed and silent; as on
    // Windows, and as under Wine where a link is followed. And on Windows,
    // whose file system folds case, the long name in another case than the
    // folder's own: the same folder.
    const std::wstring otherCase = L"S:\\root\\" + ProductNameInCase<wchar_t>(false) + L" long";
    const SpelledCase cases[] = {
        {"a short last part", L"S:\\root\\QUORVA~1", false, false, DOS_NAME, SILENT_TREE_GONE},
        {"a short last part in another case", L"S:\\root\\quorva~1", false, false, DOS_NAME, SILENT_TREE_GONE},
        {"a short last part under Wine", L"S:\\root\\QUORVA~1", true, false, DOS_NAME, SILENT_TREE_GONE},
        {"a short last part of a link Wine follows", L"S:\\root\\QUORVA~1", true, true, DOS_NAME, SILENT_REFUSED},
        {"the long name in another case", otherCase.c_str(), false, false, DOS_NAME, SILENT_TREE_GONE},
        {"the long name on a volume with no DOS name", L"S:\\root\\" PRODUCT_NAME " Long", false, false, NT_NAME_ONLY,
         SILENT_TREE_GONE},
        {"a short last part there", L"S:\\root\\QUORVA~1", false, false, NT_NAME_ONLY, SILENT_TREE_GONE},
        {"a volume whose final paths read in no form", L"S:\\root\\" PRODUCT_NAME " Long", false, false, NO_NAME,
         SILENT_REFUSED},
    };
    for (const SpelledCase& c : cases) {
        for (bool silent : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (silent ? ", silent" : ", asked"));
            SpelledTree tree = BuildSpelledCase(c);
            ASSERT_TRUE(CreateUninstallEntry(kProductName, kProductName, L"x"));
            Script() = SequenceScript();
            if (!c.asWine)
                Script().missingFunctions = {"wine_get_version"};
            RecordedCalls().clear();
            bool gone = c.silentCode == SILENT_TREE_GONE;
            RunSpelledCase(c, silent);
            const SimulatedFileSystem& fs = Simulation();
            EXPECT_EQ(fs.nodes[tree.install].gone, gone) << Listing(RecordedCalls());
            for (size_t node : tree.inside)
                EXPECT_EQ(fs.nodes[node].gone, gone) << Utf8(fs.nodes[node].name);
            for (size_t node : tree.untouched) {
                EXPECT_FALSE(fs.nodes[node].gone) << Utf8(fs.nodes[node].name);
                EXPECT_FALSE(Holds(fs.deletionsAsked, node)) << Utf8(fs.nodes[node].name);
            }
            EXPECT_FALSE(Holds(fs.listedFolders, tree.untouched[0])) << "the folder outside was walked";
            EXPECT_FALSE(Holds(fs.listedFolders, 0)) << "the parent was walked";
        }
    }
}

TEST_F(RemovalSequence, TheCriticalErrorBoxesAreOffBeforeAnythingIsOpened)
{
    // Without it, a check that opens a folder on an empty card reader or DVD
    // drive shows "There is no disk in the drive" and a silent run waits on it.
    const UINT kBoxesOff = SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX;
    SetErrorMode(0);
    ASSERT_EQ(GetErrorMode() & kBoxesOff, 0u);
    UINT modeAtFirstCall = 0;
    bool called = false;
    BeforeEachOpen() = [&](const std::wstring&) {
        if (!called)
            modeAtFirstCall = GetErrorMode();
        called = true;
    };
    EXPECT_EQ(RunSilent(scratch_ + L"\\absent"), SILENT_NO_FOLDER);
    BeforeEachOpen() = nullptr;
    ASSERT_TRUE(called) << "no file was opened";
    EXPECT_EQ(modeAtFirstCall & kBoxesOff, kBoxesOff);
    SetErrorMode(0);
}

TEST_F(RemovalSequence, ASilentRunEndsWithZeroOnlyIfItsHeldFileIsLetGoWithinTheTries)
{
    // Without the POSIX delete (Windows 7 to 8.1, FAT, shares) a file that a
    // scanner holds stays listed, delete pending, until it lets go, and the
    // install folder answers STATUS_DIRECTORY_NOT_EMPTY meanwhile. A holder
    // that lets go within the bounded tries is a tree that went: 0, the entry
    // removed; one that never does is 3 after them, the entry kept. Under
    // Wine, whose second answer is a yes while the folder stays, it is asked once.
    struct HeldCase {
        const char* what;
        bool asWine;
        size_t releasedAfterCalls;  // 0: never
        int silentCode;
        size_t folderDeletes;  // the install folder's delete asked this many times
    } cases[] = {
        {"let go by the second ask", false, 3, SILENT_TREE_GONE, 2},
        {"let go by the last ask", false, 2 + kFolderDeleteRetries, SILENT_TREE_GONE, 1 + kFolderDeleteRetries},
        {"never let go", false, 0, SILENT_FILES_STAYED, 1 + kFolderDeleteRetries},
        {"let go by the second ask, under Wine", true, 3, SILENT_FILES_STAYED, 1},
    };
    for (const HeldCase& c : cases) {
        SCOPED_TRACE(c.what);
        Simulation() = SimulatedFileSystem();
        SimulatedFileSystem& fs = Simulation();
        fs.on = true;
        size_t install = AddSimulatedNode(SimulatedNode::FOLDER, 0, kProductName);
        size_t jar = AddSimulatedNode(SimulatedNode::FILE, install, L"app.jar");
        size_t held = AddSimulatedNode(SimulatedNode::FILE, install, L"z-held.txt");
        fs.nodes[held].heldOpen = true;
        fs.nodes[held].releasedAfterCalls = c.releasedAfterCalls;
        size_t sibling = AddSimulatedNode(SimulatedNode::FILE, 0, L"beside.txt");
        ASSERT_TRUE(CreateUninstallEntry(kProductName, kProductName, L"x"));
        Script() = SequenceScript();
        if (!c.asWine)
            Script().missingFunctions = {"wine_get_version"};
        RecordedCalls().clear();
        EXPECT_EQ(RunSilent(L"S:\\root\\" PRODUCT_NAME), c.silentCode) << Listing(RecordedCalls());
        ExpectBoxes({});
        Simulation().on = false;
        bool gone = c.silentCode == SILENT_TREE_GONE;
        EXPECT_EQ(UninstallEntryExists(kProductName), !gone);
        EXPECT_TRUE(fs.nodes[jar].gone);
        EXPECT_EQ(fs.nodes[install].gone, gone);
        EXPECT_FALSE(fs.nodes[sibling].gone);
        const std::wstring deleteCall = L"delete " + SimulatedPathOf(install);
        EXPECT_EQ(std::count(RecordedCalls().begin(), RecordedCalls().end(), deleteCall)
                      + std::count(RecordedCalls().begin(), RecordedCalls().end(), deleteCall + L" failed"),
                  static_cast<std::ptrdiff_t>(c.folderDeletes))
            << Listing(RecordedCalls());
    }
}

TEST_F(RemovalSequence, UnderWineTheInstallFoldersNameIsAskedAgainAfterItsOpen)
{
    // Wine records a handle's name as text at its open: an exchange during
    // the open gives a handle whose final path names another object. The
    // name asked again afterwards then leads elsewhere: the parent lists the
    // folder's name with another identity, or the folder above the parent
    // lists the parent's. Under Wine the folder is refused; on Windows, whose
    // handle is the object, the name is not asked again.
    enum Lie { FOLDER_LISTED_OTHERWISE, PARENT_LISTED_OTHERWISE };
    for (Lie lie : {FOLDER_LISTED_OTHERWISE, PARENT_LISTED_OTHERWISE}) {
        for (bool asWine : {true, false}) {
            SCOPED_TRACE(std::string(lie == FOLDER_LISTED_OTHERWISE ? "the folder" : "its parent")
                         + (asWine ? " listed otherwise, under Wine" : " listed otherwise, on Windows"));
            Simulation() = SimulatedFileSystem();
            SimulatedFileSystem& fs = Simulation();
            fs.on = true;
            size_t install = AddSimulatedNode(SimulatedNode::FOLDER, 0, kProductName);
            size_t file = AddSimulatedNode(SimulatedNode::FILE, install, L"app.jar");
            size_t sibling = AddSimulatedNode(SimulatedNode::FILE, 0, L"beside.txt");
            if (lie == FOLDER_LISTED_OTHERWISE)
                fs.nodes[install].listedId = 9999;
            else
                fs.aboveListsRootWithId = 9999;
            ASSERT_TRUE(CreateUninstallEntry(kProductName, kProductName, L"x"));
            Script() = SequenceScript();
            if (!asWine)
                Script().missingFunctions = {"wine_get_version"};
            RecordedCalls().clear();
            int expected = asWine ? SILENT_REFUSED : SILENT_TREE_GONE;
            EXPECT_EQ(RunSilent(L"S:\\root\\" PRODUCT_NAME), expected) << Listing(RecordedCalls());
            Simulation().on = false;
            EXPECT_EQ(fs.nodes[install].gone, !asWine);
            EXPECT_EQ(fs.nodes[file].gone, !asWine);
            EXPECT_FALSE(fs.nodes[sibling].gone);
            EXPECT_EQ(Holds(fs.listedFolders, install), !asWine);
        }
    }
}

}  // namespace
