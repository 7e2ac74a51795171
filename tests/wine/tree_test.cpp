// DeleteFolderTree in-process, on fixture trees below T:\ and on a simulated
// file system, with its file calls recorded.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "api_recorder_state.h"
#include "harness.h"
#include "tree.h"

namespace {

// Makes folders ("d\") and files ("d\f.txt") below root; false when one could not be made.
bool Build(const std::wstring& root, const std::vector<std::wstring>& entries)
{
    MakeFolder(root);
    for (const std::wstring& entry : entries) {
        if (entry.back() == L'\\')
            MakeFolder(root + L"\\" + entry.substr(0, entry.size() - 1));
        else
            WriteTextFile(root + L"\\" + entry, Utf8(entry));
        if (!PathExists(root + L"\\" + entry))
            return false;
    }
    return true;
}

size_t TimesRecorded(const std::wstring& call)
{
    const std::vector<std::wstring>& calls = RecordedCalls();
    return static_cast<size_t>(std::count(calls.begin(), calls.end(), call));
}

bool Recorded(const std::wstring& call)
{
    return TimesRecorded(call) > 0;
}

bool AnyCallMentions(const std::wstring& path)
{
    for (const std::wstring& call : RecordedCalls()) {
        if (call.find(path) != std::wstring::npos)
            return true;
    }
    return false;
}

// The install folder as the remover opens it: once, never through a final link.
HANDLE OpenFolder(const std::wstring& folder)
{
    HANDLE handle = CreateFileW(LongPath(folder).c_str(), DELETE | FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, NULL);
    if (handle != INVALID_HANDLE_VALUE)
        NameRecordedHandle(handle, folder);
    return handle;
}

// The walk on folder, with a listing buffer of listingSize bytes; -1 when the folder cannot be opened.
int DeleteTree(const std::wstring& folder, ULONG listingSize = kListingCapacity)
{
    HANDLE handle = OpenFolder(folder);
    if (handle == INVALID_HANDLE_VALUE)
        return -1;
    static FolderWalk walk;
    StartFolderWalk(&walk, handle);
    walk.listing.capacity = listingSize;
    int gone = DeleteFolderTree(&walk, handle);
    CloseHandle(handle);
    return gone;
}

class FolderTree : public testing::Test {
protected:
    void SetUp() override
    {
        std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
        root_ = FreshScratchFolder(L"tree\\" + std::wstring(name.begin(), name.end()));
        RecordedCalls().clear();
        OpenHandles() = 0;
        BeforeEachOpen() = nullptr;
        Simulation() = SimulatedFileSystem();
    }

    void TearDown() override
    {
        Simulation() = SimulatedFileSystem();
        BeforeEachOpen() = nullptr;
        EXPECT_EQ(OpenHandles(), 0) << "a handle the walk opened was left open";
    }

    std::wstring root_;
};

TEST_F(FolderTree, EmptyFolderIsRemoved)
{
    std::wstring folder = root_ + L"\\empty";
    ASSERT_TRUE(Build(folder, {}));
    EXPECT_NE(DeleteTree(folder), 0);
    EXPECT_FALSE(PathExists(folder));
    EXPECT_EQ(RecordedCalls(), (std::vector<std::wstring>{L"list " + folder, L"delete " + folder}));
}

TEST_F(FolderTree, NestedTreeGoesWholeDepthFirst)
{
    std::wstring folder = root_ + L"\\app";
    ASSERT_TRUE(Build(folder,
                      {L"a.txt", L"b\\", L"b\\c.txt", L"b\\d\\", L"b\\d\\e.txt", L"b\\d\\f\\", L"g\\", L"h.txt", L"i\\",
                       L"i\\j.txt", L"name with blanks.txt", L"k.l.m\\"}));
    ASSERT_TRUE(Build(root_, {L"sibling.txt"}));
    EXPECT_NE(DeleteTree(folder), 0);
    EXPECT_FALSE(PathExists(folder));
    EXPECT_TRUE(PathExists(root_ + L"\\sibling.txt"));

    // Every folder is opened, emptied and deleted before anything outside it is touched again.
    const std::vector<std::wstring>& calls = RecordedCalls();
    for (const std::wstring& sub : {folder + L"\\b", folder + L"\\b\\d", folder + L"\\i"}) {
        auto opened = std::find(calls.begin(), calls.end(), L"open " + sub);
        auto closed = std::find(calls.begin(), calls.end(), L"close " + sub);
        ASSERT_TRUE(opened != calls.end() && closed != calls.end()) << Utf8(sub);
        EXPECT_EQ(*(closed - 1), L"delete " + sub);
        for (auto call = opened + 1; call != closed; ++call)
            EXPECT_NE(call->find(sub), std::wstring::npos) << Utf8(*call) << " while walking " << Utf8(sub);
    }
}

TEST_F(FolderTree, NamesOfEveryKindGo)
{
    // Names outside every code page, names the platform would change without
    // "\\?\", and look-alikes of dots and separators.
    std::wstring folder = root_ + L"\\app";
    ASSERT_TRUE(Build(folder,
                      {L"\x0418\x0432\x0430\x043d\\", L"\x0418\x0432\x0430\x043d\\\x65e5\x672c.txt",
                       L"\xd83d\xde00.txt", L"trailing dot.\\", L"trailing dot.\\x.", L"trailing blank \\",
                       L"trailing blank \\y ", L"\xff0e\xff0e\\", L"\xff0e\xff0e\\\xff3c.txt", L"con\\", L"nul.txt"}));
    EXPECT_NE(DeleteTree(folder), 0);
    EXPECT_FALSE(PathExists(folder));
}

TEST_F(FolderTree, ReadOnlyFileKeepsItsFolderButEverythingElseGoes)
{
    std::wstring folder = root_ + L"\\app";
    ASSERT_TRUE(Build(folder, {L"a.txt", L"b\\", L"b\\c.txt", L"locked.dll", L"d.txt", L"e\\", L"f.txt"}));
    std::wstring locked = LongPath(folder + L"\\locked.dll");
    ASSERT_TRUE(SetFileAttributesW(locked.c_str(), FILE_ATTRIBUTE_READONLY));
    DWORD attributes = GetFileAttributesW(locked.c_str());
    EXPECT_EQ(DeleteTree(folder), 0);
    EXPECT_EQ(ListingOrder(folder), std::vector<std::wstring>{L"locked.dll"});
    // Offered once, as it was: no attribute is changed to force it.
    EXPECT_EQ(TimesRecorded(L"delete " + folder + L"\\locked.dll failed"), 1u);
    EXPECT_EQ(GetFileAttributesW(locked.c_str()), attributes);
    EXPECT_TRUE(Recorded(L"delete " + folder + L" failed"));
}

TEST_F(FolderTree, SubfolderThatStaysStopsItsParentsWalk)
{
    std::wstring folder = root_ + L"\\app";
    std::vector<std::wstring> entries = {L"stuck\\", L"stuck\\locked.dll", L"stuck\\loose.txt", L"stuck\\inner\\"};
    for (wchar_t c = L'a'; c <= L'l'; ++c) {
        entries.push_back(std::wstring(1, c) + L".txt");
        entries.push_back(std::wstring(2, c) + L"\\");
        entries.push_back(std::wstring(2, c) + L"\\x.txt");
    }
    ASSERT_TRUE(Build(folder, entries));
    ASSERT_TRUE(SetFileAttributesW(LongPath(folder + L"\\stuck\\locked.dll").c_str(), FILE_ATTRIBUTE_READONLY));
    std::vector<std::wstring> order = ListingOrder(folder);
    auto stuck = std::find(order.begin(), order.end(), L"stuck");
    ASSERT_NE(stuck, order.end());

    EXPECT_EQ(DeleteTree(folder), 0);
    for (auto name = order.begin(); name != stuck; ++name)
        EXPECT_FALSE(PathExists(folder + L"\\" + *name)) << Utf8(*name) << " was listed before the folder that stayed";
    EXPECT_EQ(ListingOrder(folder + L"\\stuck"), std::vector<std::wstring>{L"locked.dll"});
    for (auto name = stuck + 1; name != order.end(); ++name) {
        EXPECT_TRUE(PathExists(folder + L"\\" + *name)) << Utf8(*name) << " was listed after the folder that stayed";
        EXPECT_FALSE(AnyCallMentions(folder + L"\\" + *name)) << Utf8(*name);
    }
    EXPECT_TRUE(PathExists(folder));
    EXPECT_FALSE(AnyCallMentions(L"delete " + folder + L" failed"))
        << "a folder whose walk stopped is not offered for deletion";
}

TEST_F(FolderTree, FolderOfMoreThanOneListingStillOffersEveryFileOnce)
{
    // Entries of 100-unit names take some 300 bytes each: with a 4 KB listing
    // the folder takes a dozen listings, and is listed again after every
    // subfolder. The files that stay must be skipped, never offered twice.
    std::wstring folder = root_ + L"\\wide";
    std::vector<std::wstring> entries, kept;
    for (int i = 0; i < 160; ++i) {
        std::wstring name = std::to_wstring(1000 + i) + std::wstring(96, L'x');
        entries.push_back(i % 10 == 3 ? name + L"\\" : name);
        if (i % 10 == 3)
            entries.push_back(name + L"\\inner.txt");
        if (i % 17 == 5 && i % 10 != 3)
            kept.push_back(name);
    }
    ASSERT_TRUE(Build(folder, entries));
    for (const std::wstring& name : kept)
        ASSERT_TRUE(SetFileAttributesW(LongPath(folder + L"\\" + name).c_str(), FILE_ATTRIBUTE_READONLY));

    EXPECT_EQ(DeleteTree(folder, 4096), 0);
    std::vector<std::wstring> left = ListingOrder(folder);
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, kept);
    for (const std::wstring& name : kept)
        EXPECT_EQ(TimesRecorded(L"delete " + folder + L"\\" + name + L" failed"), 1u) << Utf8(name);
    EXPECT_GT(TimesRecorded(L"list " + folder), 10u) << "the folder was listed again after each subfolder";
}

TEST_F(FolderTree, LinksAreNeverWalkedAndTheirTargetsNeverTouched)
{
    // Host links (made by make-host-fixtures.sh) to a folder with files and to
    // an empty folder. Wine opens a host link's target even when told not to,
    // so the walk sees another object than the one listed and leaves the link.
    struct LinkCase {
        std::wstring install, link, target;
        std::vector<std::wstring> kept;
    } cases[] = {
        {L"T:\\links\\tree\\install",
         L"dirlink",
         L"T:\\links\\tree\\outside",
         {L"T:\\links\\tree\\outside\\keep.txt", L"T:\\links\\tree\\outside\\deeper\\keep.txt"}},
        {L"T:\\links\\empty-tree\\install", L"emptylink", L"T:\\links\\empty-tree\\outside-empty", {}},
    };
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(Utf8(c.install));
        std::wstring link = c.install + L"\\" + c.link;
        ASSERT_TRUE(IsLink(link)) << "the link fixtures are made on the host (make-host-fixtures.sh)";
        ASSERT_TRUE(PathExists(c.target));
        for (const std::wstring& kept : c.kept)
            ASSERT_TRUE(PathExists(kept)) << Utf8(kept);

        EXPECT_EQ(DeleteTree(c.install), 0) << "the link stays, and so does its folder";
        EXPECT_FALSE(AnyCallMentions(link + L"\\")) << "the walk went through the link";
        EXPECT_FALSE(Recorded(L"delete " + link));
        EXPECT_TRUE(Recorded(L"open " + link)) << "the link was looked at";
        EXPECT_TRUE(IsLink(link));
        EXPECT_TRUE(PathExists(c.target)) << "the link's target was removed";
        for (const std::wstring& kept : c.kept)
            EXPECT_TRUE(PathExists(kept)) << Utf8(kept);
    }
}

TEST_F(FolderTree, FileLinksToFilesOutsideStayAndSoDoTheirTargets)
{
    // Host links to files outside (made by make-host-fixtures.sh): Wine lists
    // each as a plain file and opens its target even when told not to, so
    // only the handle's name tells the walk it is not the listed file.
    const std::wstring install = L"T:\\links\\files\\install", outside = L"T:\\links\\files\\outside";
    const std::vector<std::wstring> links = {install + L"\\0-first.txt", install + L"\\b-top.txt",
                                             install + L"\\sub\\deep.txt"};
    const std::vector<std::wstring> plain = {install + L"\\a.txt", install + L"\\c.txt", install + L"\\sub\\b.txt"};
    const std::vector<std::wstring> targets = {outside + L"\\first.txt", outside + L"\\top.txt",
                                               outside + L"\\deep.txt"};
    std::vector<std::wstring> order = ListingOrder(install);
    ASSERT_FALSE(order.empty()) << "the file link fixtures are made on the host (make-host-fixtures.sh)";
    ASSERT_EQ(order.front(), L"0-first.txt") << "a link is listed first";
    for (const std::wstring& path : links)
        ASSERT_TRUE(PathExists(path)) << Utf8(path);
    for (const std::wstring& path : plain)
        ASSERT_TRUE(PathExists(path)) << Utf8(path);
    std::string text;
    for (const std::wstring& path : targets)
        ASSERT_TRUE(ReadTextFile(path, &text) && text == "keep\n") << Utf8(path);

    EXPECT_EQ(DeleteTree(install), 0) << "the links stay, and so do their folders";
    for (const std::wstring& path : targets)
        EXPECT_TRUE(ReadTextFile(path, &text) && text == "keep\n") << Utf8(path) << ", a link's target, was deleted";
    for (const std::wstring& path : links)
        EXPECT_TRUE(PathExists(path)) << Utf8(path);
    for (const std::wstring& path : plain)
        EXPECT_FALSE(PathExists(path)) << Utf8(path);
}

// A simulated tree: root entries of the given kinds, each folder with a file inside.
struct SimulatedEntry {
    std::wstring name;
    SimulatedNode::Kind kind;
};

// How the simulated volume lists a folder: by name, as NTFS does, or in the
// order its entries were written, as FAT does.
enum ListingOrder { LISTED_BY_NAME, LISTED_AS_WRITTEN };

// Made afresh, with nothing recorded yet, so that each case of a table starts as a test does.
size_t BuildSimulated(const std::vector<SimulatedEntry>& entries, ListingOrder order = LISTED_BY_NAME)
{
    Simulation() = SimulatedFileSystem();
    RecordedCalls().clear();
    Simulation().on = true;
    Simulation().listsInOrderWritten = order == LISTED_AS_WRITTEN;
    size_t outside = AddSimulatedNode(SimulatedNode::FOLDER, kOutsideTheTree, L"outside");
    AddSimulatedNode(SimulatedNode::FILE, outside, L"canary.txt");
    for (const SimulatedEntry& entry : entries) {
        size_t node = AddSimulatedNode(entry.kind, 0, entry.name);
        if (entry.kind == SimulatedNode::FOLDER)
            AddSimulatedNode(SimulatedNode::FILE, node, L"inner.txt");
        if (entry.kind == SimulatedNode::LINK)
            Simulation().nodes[node].target = outside;
    }
    return outside;
}

// What a case changes in the walk once it is started: its listing buffer,
// whether it checks file names.
typedef std::function<void(FolderWalk*)> WalkSetting;

int DeleteSimulated(FolderWalk* walk, const WalkSetting& set = WalkSetting())
{
    HANDLE root = SimulatedRoot();
    StartFolderWalk(walk, root);
    if (set)
        set(walk);
    int gone = DeleteFolderTree(walk, root);
    RecordedNtClose(root);
    return gone;
}

int DeleteSimulated(const WalkSetting& set = WalkSetting())
{
    static FolderWalk walk;
    return DeleteSimulated(&walk, set);
}

// With a listing buffer of listingSize bytes.
int DeleteSimulatedListing(ULONG listingSize)
{
    return DeleteSimulated([&](FolderWalk* walk) { walk->listing.capacity = listingSize; });
}

TEST_F(FolderTree, ListedNamesHoldingSeparatorsAreNeverOpened)
{
    // Whatever a listing hands back, a name with "\" or "/" is a path, never a name.
    BuildSimulated({{L"..\\..\\Users", SimulatedNode::FOLDER},
                    {L"..\\canary.txt", SimulatedNode::FILE},
                    {L"a/b.txt", SimulatedNode::FILE},
                    {L"plain.txt", SimulatedNode::FILE}});
    EXPECT_EQ(DeleteSimulated(), 0) << "the folder holding entries that cannot be reached stays";
    const std::wstring root = Simulation().rootPath;
    for (const std::wstring& call : RecordedCalls()) {
        EXPECT_EQ(call.find(L"Users"), std::wstring::npos) << Utf8(call);
        EXPECT_EQ(call.find(L"canary"), std::wstring::npos) << Utf8(call);
        EXPECT_EQ(call.find(L"a/b"), std::wstring::npos) << Utf8(call);
    }
    // The directory is listed first: the walk stops there, as at a subfolder that stays.
    EXPECT_EQ(RecordedCalls(), (std::vector<std::wstring>{L"list " + root, L"close " + root}));
}

TEST_F(FolderTree, SubfolderSwappedForALinkJustBeforeItIsOpenedIsNeverFollowed)
{
    // The swap at the last moment, on Windows (the link itself is opened) and
    // under Wine (the link's target is opened), with and without identities.
    for (bool followsLinks : {false, true}) {
        for (bool identities : {true, false}) {
            SCOPED_TRACE(std::string(followsLinks ? "links followed" : "links opened")
                         + (identities ? "" : ", no ids"));
            size_t outside = BuildSimulated(
                {{L"a.txt", SimulatedNode::FILE}, {L"sub", SimulatedNode::FOLDER}, {L"z.txt", SimulatedNode::FILE}});
            Simulation().opensFollowLinks = followsLinks;
            if (!identities) {
                for (SimulatedNode& node : Simulation().nodes)
                    node.id = 0;
            }
            const std::wstring sub = Simulation().rootPath + L"\\sub";
            bool swapped = false;
            BeforeEachOpen() = [&](const std::wstring& path) {
                if (path != sub || swapped)
                    return;
                swapped = true;
                SimulatedFileSystem& fs = Simulation();
                for (size_t child : fs.nodes[0].children) {
                    if (fs.nodes[child].name == L"sub")
                        fs.nodes[child].name = L"sub-moved";
                }
                size_t link = AddSimulatedNode(SimulatedNode::LINK, 0, L"sub");
                fs.nodes[link].target = outside;
                fs.nodes[link].id = identities ? fs.nodes[link].id : 0;
            };
            EXPECT_EQ(DeleteSimulated(), 0);
            EXPECT_TRUE(swapped);
            const SimulatedFileSystem& fs = Simulation();
            EXPECT_FALSE(fs.nodes[outside].gone);
            EXPECT_FALSE(fs.nodes[fs.nodes[outside].children[0]].gone) << "the outside canary was deleted";
            for (const std::wstring& call : RecordedCalls())
                EXPECT_EQ(call.find(sub + L"\\"), std::wstring::npos) << Utf8(call);
            EXPECT_FALSE(Recorded(L"delete " + sub));
            EXPECT_TRUE(Recorded(L"delete " + Simulation().rootPath + L"\\a.txt"));
            EXPECT_FALSE(AnyCallMentions(L"z.txt")) << "the walk stopped at the subfolder that stayed";
        }
    }
}

TEST_F(FolderTree, OneListedNameForTwoEntriesNeverLeadsThroughTheLink)
{
    // As Wine lists host names that are not UTF-8: a plain folder and a link
    // under one name, and opening that name reaches the link's target.
    size_t outside = BuildSimulated({{L"\xfffd", SimulatedNode::LINK}, {L"\xfffd", SimulatedNode::FOLDER}});
    Simulation().opensFollowLinks = true;
    Simulation().opensLastOfEqualNames = true;
    const SimulatedFileSystem& fs = Simulation();
    ASSERT_EQ(fs.nodes[fs.nodes[0].children[0]].kind, SimulatedNode::FOLDER) << "the plain folder is listed first";
    EXPECT_EQ(DeleteSimulated(), 0);
    EXPECT_FALSE(fs.nodes[outside].gone);
    EXPECT_FALSE(fs.nodes[fs.nodes[outside].children[0]].gone) << "the walk went through the link";
    EXPECT_FALSE(AnyCallMentions(L"canary"));
}

TEST_F(FolderTree, WhereTheFileSystemGivesNoIdentityTheFinalPathDecides)
{
    BuildSimulated({{L"a.txt", SimulatedNode::FILE}, {L"sub", SimulatedNode::FOLDER}});
    for (SimulatedNode& node : Simulation().nodes)
        node.id = 0;
    EXPECT_NE(DeleteSimulated(), 0);
    EXPECT_TRUE(Recorded(L"delete " + Simulation().rootPath + L"\\sub"));
    EXPECT_TRUE(Recorded(L"delete " + Simulation().rootPath + L"\\sub\\inner.txt"));
    EXPECT_TRUE(Recorded(L"delete " + Simulation().rootPath));
}

TEST_F(FolderTree, LinkIsDeletedAsALinkWhereTheHandleShowsOne)
{
    // As on Windows: the link itself is opened, deleted through its handle,
    // and its target keeps its files.
    size_t outside = BuildSimulated({{L"a.txt", SimulatedNode::FILE}, {L"link", SimulatedNode::LINK}});
    Simulation().hasPosixDelete = true;
    EXPECT_NE(DeleteSimulated(), 0);
    EXPECT_TRUE(Recorded(L"delete " + Simulation().rootPath + L"\\link"));
    EXPECT_FALSE(Simulation().nodes[outside].gone);
    EXPECT_FALSE(Simulation().nodes[Simulation().nodes[outside].children[0]].gone);
    EXPECT_FALSE(AnyCallMentions(L"canary"));
}

// The remover's main thread gets the stack its file asks for.
size_t RemoverStackReserve()
{
    std::string image;
    if (!ReadTextFile(ProgramPath(L"remover.exe"), &image) || image.size() < 0x200)
        return 0;
    const IMAGE_DOS_HEADER* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(image.data());
    const IMAGE_NT_HEADERS32* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(image.data() + dos->e_lfanew);
    return nt->OptionalHeader.SizeOfStackReserve;
}

DWORD WINAPI WalkSimulatedChain(void*)
{
    char top;
    Simulation().stackTop = &top;
    FolderWalk walk;  // on the walker's stack, as in the remover
    return static_cast<DWORD>(DeleteSimulated(&walk));
}

// A chain of levels folders "d" below the simulated root, walked on a thread
// with half the remover's stack.
DWORD WalkChain(size_t levels)
{
    Simulation() = SimulatedFileSystem();
    Simulation().on = true;
    Simulation().record = false;
    size_t folder = 0;
    for (size_t level = 0; level < levels; ++level)
        folder = AddSimulatedNode(SimulatedNode::FOLDER, folder, L"d");
    size_t reserve = RemoverStackReserve();
    EXPECT_GE(reserve, 4u << 20);
    HANDLE walker = CreateThread(NULL, reserve / 2, WalkSimulatedChain, NULL, STACK_SIZE_PARAM_IS_A_RESERVATION, NULL);
    EXPECT_NE(walker, HANDLE(NULL));
    EXPECT_EQ(WaitForSingleObject(walker, 120000), WAIT_OBJECT_0);
    DWORD result = 0;
    GetExitCodeThread(walker, &result);
    CloseHandle(walker);
    return result;
}

TEST_F(FolderTree, ChainAsDeepAsTheLongestPathFitsInHalfTheRemoversStack)
{
    // 16,383 levels: as deep as a path of 32,767 units can reach. Half the
    // stack is left for the fields the remover holds before it walks.
    EXPECT_NE(WalkChain(kDeepestLevel), 0u) << "every level removed";
    const SimulatedFileSystem& chain = Simulation();
    EXPECT_EQ(chain.deepestOpened, kDeepestLevel);
    EXPECT_EQ(chain.deleted, kDeepestLevel + 1);
    size_t perLevel = (chain.stackUsed - sizeof(FolderWalk)) / kDeepestLevel;
    std::printf("%zu levels, %zu bytes of stack, about %zu a level, in %zu reserved\n", kDeepestLevel, chain.stackUsed,
                perLevel, RemoverStackReserve());
    EXPECT_LE(perLevel, 96u) << "a level keeps no record or path of its own";

    // One level more stays, and the walk never opens below the deepest level.
    EXPECT_EQ(WalkChain(kDeepestLevel + 1), 0u);
    EXPECT_EQ(Simulation().deepestOpened, kDeepestLevel);
    EXPECT_EQ(Simulation().deleted, 0u);
}

TEST_F(FolderTree, RealTreePastEveryOldLimitGoes)
{
    // Far past 260 and 1,000 units, yet within the host's path limit (4,096
    // bytes of UTF-8 for the whole host path), in names of 20 units.
    std::wstring folder = root_ + L"\\deep";
    std::wstring path = MakeDeepChain(folder, 2500);
    ASSERT_TRUE(PathExists(path + L"\\leaf.txt")) << "the host refused a path of " << path.size() << " units";
    EXPECT_GT(path.size(), 1000u);
    EXPECT_NE(DeleteTree(folder), 0);
    EXPECT_FALSE(PathExists(folder));
}

}  // namespace

namespace {

// --- Reparse tags, identities, POSIX delete by volume, entries offered once ---

const ULONG kCloudFilesTag = 0x9000701A;  // OneDrive and other sync roots
const ULONG kWciTag = 0x80000018;         // container layers
const ULONG kJunctionTag = 0xA0000003;
const ULONG kSymlinkTag = 0xA000000C;

// A node of no folder below the simulated root.
bool IsOutside(size_t node)
{
    const std::vector<SimulatedNode>& nodes = Simulation().nodes;
    while (node != 0 && node != kOutsideTheTree)
        node = nodes[node].parent;
    return node == kOutsideTheTree;
}

// Every node below the simulated root gone, and the root too.
void ExpectWholeTreeGone()
{
    const SimulatedFileSystem& fs = Simulation();
    for (size_t node = 0; node < fs.nodes.size(); ++node) {
        if (!IsOutside(node)) {
            EXPECT_TRUE(fs.nodes[node].gone) << Utf8(SimulatedPathOf(node));
        }
    }
}

// The walk reached nothing outside the tree: no outside node asked to be
// deleted, listed or gone, nor opened for deletion unless an open that
// follows links may reach it (and the walk then leaves it).
void ExpectOutsideUntouched(bool opensReach = false)
{
    const SimulatedFileSystem& fs = Simulation();
    for (size_t node = 0; node < fs.nodes.size(); ++node) {
        if (!IsOutside(node))
            continue;
        SCOPED_TRACE(Utf8(SimulatedPathOf(node)));
        EXPECT_FALSE(fs.nodes[node].gone);
        for (const std::vector<size_t>* reached : {&fs.openedForDeletion, &fs.deletionsAsked, &fs.listedFolders}) {
            if (reached != &fs.openedForDeletion || !opensReach) {
                EXPECT_EQ(std::count(reached->begin(), reached->end(), node), 0);
            }
        }
    }
}

size_t TimesListed(size_t node)
{
    const std::vector<size_t>& listed = Simulation().listedFolders;
    return static_cast<size_t>(std::count(listed.begin(), listed.end(), node));
}

// Below the simulated root: the named child of parent.
size_t ChildNamed(size_t parent, const std::wstring& name)
{
    for (size_t child : Simulation().nodes[parent].children) {
        if (Simulation().nodes[child].name == name)
            return child;
    }
    return kOutsideTheTree;
}

// After a subfolder the folder is listed again and the walk goes on at the
// entry that followed it, known by its name and its identity together: hard
// links share one identity under two names (and Wine lists a file link with
// its target's), so an entry of that identity under another name, one that
// stayed before the subfolder, is not where the walk goes on. Nor is a
// namesake of another identity: on FAT, which lists in the order written, the
// entry that followed, replaced meanwhile (deleted and written anew, as an
// editor saves a file), takes the first free slot, one before the subfolder;
// the rest of the folder then stays.
TEST_F(FolderTree, AfterASubfolderTheWalkGoesOnAtTheEntryThatFollowedIt)
{
    struct ResumeCase {
        const char* what;
        bool wide;
        bool replaced;  // the entry that followed replaced while the subfolder is walked (FAT)
    } cases[] = {
        {"64-bit ids", false, false},
        {"128-bit ids", true, false},
        {"the entry that followed replaced by a namesake before the subfolder", false, true},
    };
    for (const ResumeCase& c : cases) {
        SCOPED_TRACE(c.what);
        BuildSimulated({{L"b.txt", SimulatedNode::FILE},
                        {L"a.txt", SimulatedNode::FILE},
                        {L"sub", SimulatedNode::FOLDER},
                        {L"z.txt", SimulatedNode::FILE}},
                       c.replaced ? LISTED_AS_WRITTEN : LISTED_BY_NAME);
        SimulatedFileSystem& fs = Simulation();
        fs.hasWideIds = c.wide;
        size_t stays = ChildNamed(0, L"a.txt"), sub = ChildNamed(0, L"sub"), follows = ChildNamed(0, L"z.txt");
        ASSERT_TRUE(stays != kOutsideTheTree && sub != kOutsideTheTree && follows != kOutsideTheTree);
        fs.nodes[stays].undeletable = true;
        size_t namesake = kOutsideTheTree;
        if (c.replaced) {
            BeforeEachOpen() = [&](const std::wstring& path) {
                if (path != fs.rootPath + L"\\sub\\inner.txt" || namesake != kOutsideTheTree)
                    return;
                fs.nodes[follows].gone = true;
                namesake = AddSimulatedNode(SimulatedNode::FILE, 0, L"z.txt");
            };
        } else {
            fs.nodes[follows].id = fs.nodes[stays].id;
            fs.nodes[follows].idHigh = fs.nodes[stays].idHigh = c.wide ? 9 : 0;
        }
        EXPECT_EQ(DeleteSimulated(), 0);
        BeforeEachOpen() = nullptr;
        EXPECT_TRUE(fs.nodes[sub].gone);
        EXPECT_TRUE(fs.nodes[follows].gone);
        EXPECT_FALSE(fs.nodes[stays].gone);
        EXPECT_EQ(std::count(fs.deletionsAsked.begin(), fs.deletionsAsked.end(), stays), 1)
            << "the file that stayed was offered again\n"
            << Utf8(SimulatedPathOf(stays));
        EXPECT_EQ(TimesListed(0), 2u) << "the folder is listed again after the subfolder";
        if (c.replaced) {
            ASSERT_NE(namesake, kOutsideTheTree) << "the entry that followed was not replaced";
            ASSERT_EQ(fs.nodes[0].children.front(), namesake) << "the namesake is not listed first";
            EXPECT_FALSE(fs.nodes[namesake].gone) << "the walk went on at a namesake of another identity";
        }
        ExpectOutsideUntouched();
    }
}

// Names that differ only in case are two entries where a folder keeps them
// so, and each is opened as the listing gave it, case for case: an open that
// ignored case would reach the first of them for both. With a read-only
// "A.txt" listed before "a.txt", "a.txt" goes and "A.txt" is offered once. A
// case-sensitive folder of Windows 10 matches case whatever the open asks;
// with obcaseinsensitive 0 any folder can hold both, and the open decides.
TEST_F(FolderTree, NamesThatDifferOnlyInCaseAreEachOpenedAsListed)
{
    struct NameCase {
        const char* what;
        bool foldsEveryName, caseSensitiveFolder, posix, checkNames;
    } cases[] = {
        {"a case-sensitive folder of Windows 10", true, true, true, false},
        {"obcaseinsensitive 0, classic delete", false, false, false, false},
        {"obcaseinsensitive 0, POSIX delete", false, false, true, false},
        {"obcaseinsensitive 0, names checked as under Wine", false, false, false, true},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.what);
        BuildSimulated({{L"A.txt", SimulatedNode::FILE}, {L"a.txt", SimulatedNode::FILE}});
        SimulatedFileSystem& fs = Simulation();
        fs.foldsEveryName = c.foldsEveryName;
        fs.nodes[0].caseSensitive = c.caseSensitiveFolder;
        fs.hasPosixDelete = c.posix;
        size_t upper = ChildNamed(0, L"A.txt"), lower = ChildNamed(0, L"a.txt");
        ASSERT_TRUE(upper != kOutsideTheTree && lower != kOutsideTheTree);
        ASSERT_EQ(fs.nodes[0].children, (std::vector<size_t>{upper, lower})) << "A.txt is not listed first";
        fs.nodes[upper].undeletable = true;
        static FolderWalk walk;
        HANDLE root = SimulatedRoot();
        StartFolderWalk(&walk, root);
        walk.checkFileNames = c.checkNames;
        EXPECT_FALSE(DeleteFolderTree(&walk, root));
        RecordedNtClose(root);
        EXPECT_TRUE(fs.nodes[lower].gone) << "a.txt stayed: its open reached A.txt";
        EXPECT_FALSE(fs.nodes[upper].gone);
        EXPECT_EQ(std::count(fs.deletionsAsked.begin(), fs.deletionsAsked.end(), upper), 1)
            << "A.txt was offered again";
        ExpectOutsideUntouched();
    }
}

TEST_F(FolderTree, ReparsePointsThatNameNoOtherObjectAreWalkedAndLinksNever)
{
    // As Windows answers: the link itself is opened, and a folder of a
    // synced or layered file system shows its tag on listing and handle.
    enum Expect { REMOVED, LINK_DELETED, NEVER_LISTED };
    struct TagCase {
        const char* what;
        SimulatedNode::Kind kind;
        ULONG tag, listedTag;
        bool onTheRoot, elsewhere;
        Expect expect;
    } cases[] = {
        {"a OneDrive folder with files and a subfolder", SimulatedNode::FOLDER, kCloudFilesTag, 0, false, false,
         REMOVED},
        {"the install folder itself OneDrive's", SimulatedNode::FOLDER, kCloudFilesTag, 0, true, false, REMOVED},
        {"a container layer's folder", SimulatedNode::FOLDER, kWciTag, 0, false, false, REMOVED},
        {"a junction to a folder outside", SimulatedNode::LINK, kJunctionTag, 0, false, false, LINK_DELETED},
        {"a symlink to a folder outside", SimulatedNode::LINK, kSymlinkTag, 0, false, false, LINK_DELETED},
        {"a junction listed with a cloud tag", SimulatedNode::LINK, kJunctionTag, kCloudFilesTag, false, false,
         NEVER_LISTED},
        {"a cloud folder whose handle is elsewhere", SimulatedNode::FOLDER, kCloudFilesTag, 0, false, true,
         NEVER_LISTED},
    };
    for (const TagCase& c : cases) {
        SCOPED_TRACE(c.what);
        BuildSimulated({{L"a.txt", SimulatedNode::FILE}, {L"tagged", c.kind}, {L"z.txt", SimulatedNode::FILE}});
        SimulatedFileSystem& fs = Simulation();
        size_t tagged = ChildNamed(0, L"tagged");
        ASSERT_NE(tagged, kOutsideTheTree);
        fs.nodes[c.onTheRoot ? 0 : tagged].reparseTag = c.tag;
        fs.nodes[tagged].listedTag = c.listedTag;
        if (c.kind == SimulatedNode::FOLDER)
            AddSimulatedNode(SimulatedNode::FOLDER, AddSimulatedNode(SimulatedNode::FOLDER, tagged, L"sub"), L"deeper");
        if (c.elsewhere)
            fs.nodes[tagged].finalPath = L"\\\\?\\S:\\elsewhere\\tagged";

        bool gone = DeleteSimulated() != 0;
        ExpectOutsideUntouched();
        if (c.expect == REMOVED) {
            EXPECT_TRUE(gone);
            ExpectWholeTreeGone();
        } else if (c.expect == LINK_DELETED) {
            EXPECT_TRUE(gone);
            EXPECT_TRUE(fs.nodes[tagged].gone) << "the link itself was deleted";
            EXPECT_EQ(TimesListed(tagged), 0u);
        } else {
            EXPECT_FALSE(gone);
            EXPECT_FALSE(fs.nodes[tagged].gone);
            EXPECT_EQ(TimesListed(tagged), 0u) << "a folder not sitting where it was listed was walked";
            EXPECT_FALSE(AnyCallMentions(L"z.txt")) << "the walk went on past a subfolder that stays";
        }
    }
}

TEST_F(FolderTree, FileIdsOfNoneOrSharedNeitherStopNorRepeatTheWalk)
{
    // a\x, b\y, c\z with ids that give no identity (0, all ones, in 64 and
    // 128 bits) or one id for all three folders.
    const ULONGLONG kAllOnes = ~0ULL;
    struct IdCase {
        const char* what;
        ULONGLONG id, idHigh;
        bool wide, shared;
    } cases[] = {
        {"0", 0, 0, false, false},
        {"all ones", kAllOnes, 0, false, false},
        {"0 in 128 bits", 0, 0, true, false},
        {"all ones in 128 bits", kAllOnes, kAllOnes, true, false},
        {"one id for the three folders", 77, 0, false, true},
        {"one 128-bit id for the three folders", 77, 5, true, true},
    };
    for (const IdCase& c : cases) {
        for (bool posix : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (posix ? ", POSIX delete" : ", classic delete"));
            Simulation() = SimulatedFileSystem();
            RecordedCalls().clear();
            Simulation().on = true;
            Simulation().hasPosixDelete = posix;
            Simulation().hasWideIds = c.wide;
            std::vector<size_t> folders;
            for (const wchar_t* pair : {L"ax", L"by", L"cz"}) {
                size_t folder = AddSimulatedNode(SimulatedNode::FOLDER, 0, std::wstring(1, pair[0]));
                AddSimulatedNode(SimulatedNode::FILE, folder, std::wstring(1, pair[1]));
                folders.push_back(folder);
            }
            for (size_t node = 1; node < Simulation().nodes.size(); ++node) {
                bool folder = std::find(folders.begin(), folders.end(), node) != folders.end();
                if (!c.shared || folder) {
                    Simulation().nodes[node].id = c.id;
                    Simulation().nodes[node].idHigh = c.idHigh;
                }
            }
            EXPECT_NE(DeleteSimulated(), 0);
            ExpectWholeTreeGone();
            for (size_t folder : folders)
                EXPECT_EQ(TimesListed(folder), 1u) << Utf8(SimulatedPathOf(folder)) << " walked again";
        }
    }
}

TEST_F(FolderTree, EntryListedWithoutIdentityIsJudgedByItsPathAndNeverWalkedOutside)
{
    // A link listed as the plain folder it leads to, as a file system could;
    // the open follows it (as Wine does) to a folder outside. Listed without
    // identity (0) while the folder reached has one, and its final path even
    // reads as the listed one; or listed with all ones, "no unique id", as the
    // folder reached is too, which a comparison of ids would take as equal.
    const ULONGLONG kAllOnes = ~0ULL;
    struct NoIdCase {
        const char* what;
        ULONGLONG listed, reached;
        bool readsAsListed;
        bool wide = false;  // 128-bit ids: both halves as the two ids' upper halves
    } cases[] = {
        {"listed 0, reached with an id, at the listed path", 0, 0, true},
        {"listed and reached with all ones", kAllOnes, kAllOnes, false},
        {"listed and reached with all ones in 128 bits", kAllOnes, kAllOnes, false, true},
    };
    for (const NoIdCase& c : cases) {
        SCOPED_TRACE(c.what);
        size_t outside = BuildSimulated({{L"a.txt", SimulatedNode::FILE}, {L"sub", SimulatedNode::LINK}});
        SimulatedFileSystem& fs = Simulation();
        fs.opensFollowLinks = true;
        size_t link = ChildNamed(0, L"sub");
        ASSERT_NE(link, kOutsideTheTree);
        fs.nodes[link].listedPlain = true;
        fs.nodes[link].id = c.listed;
        if (c.reached != 0)
            fs.nodes[outside].id = c.reached;
        if (c.wide) {
            fs.hasWideIds = true;
            fs.nodes[link].idHigh = c.listed;
            fs.nodes[outside].idHigh = c.reached;
        }
        ASSERT_NE(fs.nodes[outside].id, 0u);
        if (c.readsAsListed)
            fs.nodes[outside].finalPath = fs.rootPath + L"\\sub";
        EXPECT_EQ(DeleteSimulated(), 0);
        ExpectOutsideUntouched(true);
        EXPECT_FALSE(Recorded(L"list " + fs.rootPath + L"\\sub")) << "the folder outside was walked";
    }
}

TEST_F(FolderTree, PosixDeleteIsDecidedByTheVolumeAndEveryAnswerOfNoneFallsBack)
{
    const NTSTATUS kNoPosixAnswers[] = {STATUS_NOT_IMPLEMENTED, STATUS_INVALID_INFO_CLASS,     STATUS_INVALID_PARAMETER,
                                        STATUS_NOT_SUPPORTED,   STATUS_INVALID_DEVICE_REQUEST, STATUS_INVALID_LEVEL};
    struct VolumeCase {
        std::string what;
        NTSTATUS volumeStatus;
        int volumeSaysPosix;
        bool hasPosix;
        NTSTATUS posixAnswer;
        size_t posixAttempts;  // kOutsideTheTree: one for each object deleted
    };
    std::vector<VolumeCase> cases = {
        {"the volume says it has POSIX delete", 0, 1, true, 0, kOutsideTheTree},
        {"the volume says it has none", 0, 0, true, 0, 0},
    };
    for (NTSTATUS answer : kNoPosixAnswers) {
        char name[80];
        std::snprintf(name, sizeof name, "the volume does not say; POSIX answers 0x%08lX",
                      static_cast<unsigned long>(answer));
        cases.push_back({name, STATUS_INVALID_DEVICE_REQUEST, -1, false, answer, 1});
        std::snprintf(name, sizeof name, "the volume says it has it; POSIX answers 0x%08lX",
                      static_cast<unsigned long>(answer));
        cases.push_back({name, 0, 1, false, answer, 1});
    }
    for (const VolumeCase& c : cases) {
        for (bool checkNames : {false, true}) {
            SCOPED_TRACE(c.what + (checkNames ? ", names checked" : ""));
            BuildSimulated(
                {{L"a.txt", SimulatedNode::FILE}, {L"b.txt", SimulatedNode::FILE}, {L"c.txt", SimulatedNode::FILE}});
            SimulatedFileSystem& fs = Simulation();
            fs.volumeStatus = c.volumeStatus;
            fs.volumeSaysPosix = c.volumeSaysPosix;
            fs.hasPosixDelete = c.hasPosix;
            fs.posixAnswer = c.posixAnswer;
            EXPECT_TRUE(DeleteSimulated([&](FolderWalk* walk) { walk->checkFileNames = checkNames; }));
            ExpectWholeTreeGone();
            ExpectOutsideUntouched();
            size_t expected = c.posixAttempts == kOutsideTheTree ? 4 : c.posixAttempts;
            EXPECT_EQ(fs.posixAttempts, expected) << "the answer is taken once for the run";
        }
    }
}

TEST_F(FolderTree, ALinkHandleShowsIsDeletedAsALinkAndNeverListed)
{
    // The walk's own reparse check: the listing shows a link, the handle
    // shows it too (Windows), and the kind and identity match.
    size_t outside = BuildSimulated(
        {{L"a.txt", SimulatedNode::FILE}, {L"link", SimulatedNode::LINK}, {L"z.txt", SimulatedNode::FILE}});
    size_t link = ChildNamed(0, L"link");
    ASSERT_NE(link, kOutsideTheTree);
    ASSERT_FALSE(Simulation().nodes[outside].gone);
    EXPECT_NE(DeleteSimulated(), 0);
    EXPECT_TRUE(Simulation().nodes[link].gone);
    EXPECT_EQ(TimesListed(link), 0u) << "the link was walked as a folder";
    EXPECT_FALSE(Recorded(L"list " + Simulation().rootPath + L"\\link"));
    ExpectOutsideUntouched();
}

TEST_F(FolderTree, AFolderLinkThatStaysStopsTheWalk)
{
    size_t outside = BuildSimulated({{L"a.txt", SimulatedNode::FILE},
                                     {L"link", SimulatedNode::LINK},
                                     {L"z.txt", SimulatedNode::FILE},
                                     {L"zz", SimulatedNode::FOLDER}});
    size_t link = ChildNamed(0, L"link");
    ASSERT_NE(link, kOutsideTheTree);
    Simulation().nodes[link].undeletable = true;
    EXPECT_EQ(DeleteSimulated(), 0);
    const std::wstring root = Simulation().rootPath;
    EXPECT_TRUE(Recorded(L"delete " + root + L"\\a.txt"));
    EXPECT_TRUE(Recorded(L"delete " + root + L"\\link failed"));
    EXPECT_FALSE(AnyCallMentions(L"z.txt")) << "an entry after the folder link that stayed was offered";
    EXPECT_FALSE(AnyCallMentions(root + L"\\zz"));
    EXPECT_FALSE(Recorded(L"delete " + root + L" failed")) << "a folder whose walk stopped is not offered";
    EXPECT_FALSE(Simulation().nodes[outside].gone);
}

TEST_F(FolderTree, EntriesWhoseDeleteWaitsForAnotherHolderAreOfferedOnce)
{
    // A file another holds open (its classic delete waits for it), a
    // read-only one, a subfolder already deleted and listed until its other
    // holder lets go (the walk goes past it), then subfolders: after each
    // descent the folder is listed again or goes on, and neither file is
    // offered again. Small listings make the subfolder the last entry of a
    // buffer too.
    for (bool opensPending : {false, true}) {
        for (ULONG listingSize : {kListingCapacity, 360ul, 200ul}) {
            SCOPED_TRACE(std::string(opensPending ? "pending names open (Wine)" : "pending names refused (Windows)")
                         + ", listing of " + std::to_string(listingSize));
            BuildSimulated({{L"a-held.txt", SimulatedNode::FILE},
                            {L"b-locked.txt", SimulatedNode::FILE},
                            {L"b-pending", SimulatedNode::FOLDER},
                            {L"c", SimulatedNode::FOLDER},
                            {L"d", SimulatedNode::FOLDER},
                            {L"e.txt", SimulatedNode::FILE},
                            {L"f", SimulatedNode::FOLDER},
                            {L"g.txt", SimulatedNode::FILE}});
            SimulatedFileSystem& fs = Simulation();
            fs.opensDeletePending = opensPending;
            fs.nodes[ChildNamed(0, L"a-held.txt")].heldOpen = true;
            fs.nodes[ChildNamed(0, L"b-locked.txt")].undeletable = true;
            fs.nodes[ChildNamed(0, L"b-pending")].deletePending = true;
            EXPECT_FALSE(DeleteSimulatedListing(listingSize));
            const std::wstring path = fs.rootPath;
            EXPECT_EQ(TimesRecorded(L"open " + path + L"\\a-held.txt"), 1u);
            EXPECT_EQ(TimesRecorded(L"open " + path + L"\\b-locked.txt"), 1u);
            EXPECT_EQ(TimesRecorded(L"delete " + path + L"\\b-locked.txt failed"), 1u);
            for (const wchar_t* name : {L"c", L"d", L"e.txt", L"f", L"g.txt"})
                EXPECT_TRUE(fs.nodes[ChildNamed(0, name)].gone) << Utf8(name);
        }
    }
}

// The walk as it runs on Windows: files deleted with their open, a folder's
// delete asked again while its entries wait for another holder. The tests
// themselves run under Wine, where the walk would check every file's name
// and ask a folder's delete once.
int DeleteSimulatedAsOnWindows()
{
    return DeleteSimulated([](FolderWalk* walk) { walk->checkFileNames = false; });
}

std::string Listing()
{
    std::string text;
    for (const std::wstring& call : RecordedCalls())
        text += Utf8(call) + "\n";
    return text;
}

size_t TimesAsked(const std::wstring& call)
{
    return TimesRecorded(call) + TimesRecorded(call + L" failed");
}

TEST_F(FolderTree, FolderWhoseEntriesWaitForTheirHolderIsAskedAgainAFewTimesAndNoMore)
{
    // Where there is no POSIX delete (Windows 7 to 8.1, FAT, shares), sub's
    // last file is deleted while a scanner holds it: listed until it lets
    // go, sub's delete answers STATUS_DIRECTORY_NOT_EMPTY meanwhile. The
    // silent run's 0 or 3 is the walk's answer (true: the tree went).
    struct HolderCase {
        const char* what;
        size_t releasedAfterCalls;  // 0: never
        const char* beside;         // a file beside it that stays, or none
        bool gone;
        size_t folderDeletes;  // sub's delete asked this many times
    } cases[] = {
        {"let go by the first ask", 2, nullptr, true, 1},
        {"let go by the second ask", 3, nullptr, true, 2},
        {"let go by the last ask", 2 + kFolderDeleteRetries, nullptr, true, 1 + kFolderDeleteRetries},
        {"never let go", 0, nullptr, false, 1 + kFolderDeleteRetries},
        {"never let go, a read-only file beside it", 0, "read-only", false, 1},
        {"let go by the second ask, a file in use beside it", 3, "in use", false, 1},
    };
    for (const HolderCase& c : cases) {
        SCOPED_TRACE(c.what);
        BuildSimulated({{L"sub", SimulatedNode::FOLDER}});
        SimulatedFileSystem& fs = Simulation();
        size_t sub = ChildNamed(0, L"sub");
        size_t held = AddSimulatedNode(SimulatedNode::FILE, sub, L"z-held.txt");
        fs.nodes[held].heldOpen = true;
        fs.nodes[held].releasedAfterCalls = c.releasedAfterCalls;
        if (c.beside != nullptr) {
            size_t other = AddSimulatedNode(SimulatedNode::FILE, sub, L"a-beside.txt");
            (std::string(c.beside) == "read-only" ? fs.nodes[other].undeletable : fs.nodes[other].inUse) = true;
        }
        EXPECT_EQ(DeleteSimulatedAsOnWindows() != 0, c.gone);
        EXPECT_EQ(fs.nodes[sub].gone, c.gone);
        EXPECT_EQ(fs.nodes[0].gone, c.gone);
        EXPECT_EQ(TimesAsked(L"delete " + SimulatedPathOf(sub)), c.folderDeletes) << Listing();
        EXPECT_EQ(TimesRecorded(L"open " + SimulatedPathOf(held)), 1u) << "the held file was offered again";
        ExpectOutsideUntouched(false);
    }
}

TEST_F(FolderTree, ListingThatEndsWithASuccessOfNoBytesEndsTheFolder)
{
    // A file system that answers the end of a listing with success and no
    // bytes (IoStatusBlock.Information 0) leaves the buffer as it was: read
    // again, it would offer the same entries for ever. Small listings make
    // that happen in the middle of a folder too.
    for (ULONG listingSize : {kListingCapacity, 300ul}) {
        SCOPED_TRACE("listing of " + std::to_string(listingSize));
        BuildSimulated({{L"a.txt", SimulatedNode::FILE},
                        {L"b", SimulatedNode::FOLDER},
                        {L"c.txt", SimulatedNode::FILE},
                        {L"d", SimulatedNode::FOLDER},
                        {L"e.txt", SimulatedNode::FILE}});
        Simulation().endsWithNoBytes = true;
        Simulation().callBudget = 400;
        EXPECT_TRUE(DeleteSimulatedListing(listingSize));
        EXPECT_LE(Simulation().calls, Simulation().callBudget) << "the walk did not end";
        ExpectWholeTreeGone();
        for (size_t node = 1; node < Simulation().nodes.size(); ++node) {
            if (!IsOutside(node)) {
                EXPECT_LE(TimesAsked(L"open " + SimulatedPathOf(node)), 1u) << Utf8(SimulatedPathOf(node));
            }
        }
    }
}

TEST_F(FolderTree, IdentitiesWithoutFileIdInformationAreTheSixtyFourBitOnes)
{
    // Listing class 60 with 128-bit ids, but FileIdInformation answers that
    // it lacks the class (a filter or server could): the 64-bit id decides.
    // An answer that is a refusal is no such answer: nothing is taken as listed.
    struct IdCase {
        NTSTATUS answer;
        bool gone;
    } cases[] = {{STATUS_INVALID_PARAMETER, true}, {STATUS_NOT_SUPPORTED, true}, {STATUS_ACCESS_DENIED, false}};
    for (const IdCase& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<unsigned long>(c.answer)));
        BuildSimulated({{L"a.txt", SimulatedNode::FILE}, {L"b", SimulatedNode::FOLDER}});
        Simulation().hasWideIds = true;
        Simulation().hasPosixDelete = true;
        Simulation().fileIdInformationAnswer = c.answer;
        EXPECT_EQ(DeleteSimulated() != 0, c.gone);
        EXPECT_EQ(Simulation().nodes[ChildNamed(0, L"b")].gone, c.gone);
        ExpectOutsideUntouched(false);
    }
}

}  // namespace
