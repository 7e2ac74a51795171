// DeleteFolderTree in-process, on fixture trees below T:\ and on a simulated
// file system, with its file calls recorded.
#include <gtest/gtest.h>

#include <algorithm>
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
    ASSERT_TRUE(Build(folder, {L"a.txt", L"b\\", L"b\\c.txt", L"b\\d\\", L"b\\d\\e.txt", L"b\\d\\f\\", L"g\\", L"h.txt",
                               L"i\\", L"i\\j.txt", L"name with blanks.txt", L"k.l.m\\"}));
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
    ASSERT_TRUE(Build(folder, {L"\x0418\x0432\x0430\x043d\\", L"\x0418\x0432\x0430\x043d\\\x65e5\x672c.txt",
                               L"\xd83d\xde00.txt", L"trailing dot.\\", L"trailing dot.\\x.", L"trailing blank \\",
                               L"trailing blank \\y ", L"\xff0e\xff0e\\", L"\xff0e\xff0e\\\xff3c.txt", L"con\\",
                               L"nul.txt"}));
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
        {L"T:\\links\\tree\\install", L"dirlink", L"T:\\links\\tree\\outside",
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

// A simulated tree: root entries of the given kinds, each folder with a file inside.
struct SimulatedEntry {
    std::wstring name;
    SimulatedNode::Kind kind;
};

size_t BuildSimulated(const std::vector<SimulatedEntry>& entries)
{
    Simulation().on = true;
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

int DeleteSimulated(FolderWalk* walk)
{
    HANDLE root = SimulatedRoot();
    StartFolderWalk(walk, root);
    int gone = DeleteFolderTree(walk, root);
    RecordedNtClose(root);
    return gone;
}

int DeleteSimulated()
{
    static FolderWalk walk;
    return DeleteSimulated(&walk);
}

TEST_F(FolderTree, ListedNamesHoldingSeparatorsAreNeverOpened)
{
    // Whatever a listing hands back, a name with "\" or "/" is a path, never a name.
    BuildSimulated({{L"..\\..\\Users", SimulatedNode::FOLDER}, {L"..\\canary.txt", SimulatedNode::FILE},
                    {L"a/b.txt", SimulatedNode::FILE}, {L"plain.txt", SimulatedNode::FILE}});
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
            SCOPED_TRACE(std::string(followsLinks ? "links followed" : "links opened") + (identities ? "" : ", no ids"));
            Simulation() = SimulatedFileSystem();
            RecordedCalls().clear();
            size_t outside = BuildSimulated({{L"a.txt", SimulatedNode::FILE}, {L"sub", SimulatedNode::FOLDER},
                                             {L"z.txt", SimulatedNode::FILE}});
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
    std::printf("%zu levels, %zu bytes of stack, about %zu a level, in %zu reserved\n", kDeepestLevel,
                chain.stackUsed, perLevel, RemoverStackReserve());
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
