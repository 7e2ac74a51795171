// DeleteFolderTree in-process, on fixture trees below T:\, with its file
// calls recorded.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "api_recorder_state.h"
#include "harness.h"
#include "tree.h"

namespace {

const std::wstring kExtended = L"\\\\?\\";

// Names of a folder's entries in the order the file system lists them.
std::vector<std::wstring> ListingOrder(const std::wstring& folder)
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW entry;
    HANDLE search = ::FindFirstFileW(LongPath(folder + L"\\*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        std::wstring name = entry.cFileName;
        if (name != L"." && name != L"..")
            names.push_back(name);
    } while (::FindNextFileW(search, &entry));
    ::FindClose(search);
    return names;
}

// Makes folders ("d\") and files ("d\f.txt") below root.
void Build(const std::wstring& root, const std::vector<std::wstring>& entries)
{
    MakeFolder(root);
    for (const std::wstring& entry : entries) {
        if (entry.back() == L'\\')
            MakeFolder(root + L"\\" + entry.substr(0, entry.size() - 1));
        else
            WriteTextFile(root + L"\\" + entry, Utf8(entry));
    }
}

bool Recorded(const std::wstring& call)
{
    const std::vector<std::wstring>& calls = RecordedCalls();
    return std::find(calls.begin(), calls.end(), call) != calls.end();
}

bool AnyCallMentions(const std::wstring& path)
{
    for (const std::wstring& call : RecordedCalls()) {
        if (call.find(path) != std::wstring::npos)
            return true;
    }
    return false;
}

int DeleteTree(const std::wstring& folder)
{
    return DeleteFolderTreeAt((kExtended + folder).c_str());
}

class FolderTree : public testing::Test {
protected:
    void SetUp() override
    {
        std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
        root_ = FreshScratchFolder(L"tree\\" + std::wstring(name.begin(), name.end()));
        RecordedCalls().clear();
        OpenListings() = 0;
        Simulation() = SimulatedChain();
    }

    void TearDown() override
    {
        Simulation() = SimulatedChain();
        EXPECT_EQ(OpenListings(), 0) << "a listing was left open";
    }

    std::wstring root_;
};

TEST_F(FolderTree, EmptyFolderIsRemoved)
{
    std::wstring folder = root_ + L"\\empty";
    MakeFolder(folder);
    EXPECT_NE(DeleteTree(folder), 0);
    EXPECT_FALSE(PathExists(folder));
    EXPECT_EQ(RecordedCalls(), (std::vector<std::wstring>{L"list " + kExtended + folder + L"\\*", L"close",
                                                          L"remove " + kExtended + folder}));
}

TEST_F(FolderTree, MissingFolderFailsAndTouchesNothing)
{
    std::wstring folder = root_ + L"\\missing";
    WriteTextFile(root_ + L"\\sibling.txt", "x");
    EXPECT_EQ(DeleteTree(folder), 0);
    EXPECT_EQ(RecordedCalls(), (std::vector<std::wstring>{L"list " + kExtended + folder + L"\\* failed",
                                                          L"remove " + kExtended + folder + L" failed"}));
    EXPECT_TRUE(PathExists(root_ + L"\\sibling.txt"));
}

TEST_F(FolderTree, NestedTreeGoesWholeDepthFirst)
{
    std::wstring folder = root_ + L"\\app";
    Build(folder, {L"a.txt", L"b\\", L"b\\c.txt", L"b\\d\\", L"b\\d\\e.txt", L"b\\d\\f\\", L"g\\", L"h.txt", L"i\\",
                   L"i\\j.txt", L"name with blanks.txt", L"k.l.m\\"});
    WriteTextFile(root_ + L"\\sibling.txt", "x");
    EXPECT_NE(DeleteTree(folder), 0);
    EXPECT_FALSE(PathExists(folder));
    EXPECT_TRUE(PathExists(root_ + L"\\sibling.txt"));

    // Every folder is listed, emptied and removed before anything outside it is touched again.
    const std::vector<std::wstring>& calls = RecordedCalls();
    for (const std::wstring& sub : {folder + L"\\b", folder + L"\\b\\d", folder + L"\\i"}) {
        auto opened = std::find(calls.begin(), calls.end(), L"list " + kExtended + sub + L"\\*");
        auto removed = std::find(calls.begin(), calls.end(), L"remove " + kExtended + sub);
        ASSERT_TRUE(opened != calls.end() && removed != calls.end()) << Utf8(sub);
        for (auto call = opened + 1; call != removed; ++call) {
            bool insideSub = call->find(sub + L"\\") != std::wstring::npos || *call == L"close";
            EXPECT_TRUE(insideSub) << Utf8(*call) << " while walking " << Utf8(sub);
        }
    }
}

TEST_F(FolderTree, NamesOfEveryKindGo)
{
    // Names outside every code page, names the platform would change without
    // "\\?\", and look-alikes of dots and separators.
    std::wstring folder = root_ + L"\\app";
    Build(folder, {L"\x0418\x0432\x0430\x043d\\", L"\x0418\x0432\x0430\x043d\\\x65e5\x672c.txt", L"\xd83d\xde00.txt",
                   L"trailing dot.\\", L"trailing dot.\\x.", L"trailing blank \\", L"trailing blank \\y ",
                   L"\xff0e\xff0e\\", L"\xff0e\xff0e\\\xff3c.txt", L"con\\", L"nul.txt"});
    ASSERT_TRUE(PathExists(folder + L"\\trailing dot.\\x."));
    ASSERT_TRUE(PathExists(folder + L"\\\x0418\x0432\x0430\x043d\\\x65e5\x672c.txt"));
    EXPECT_NE(DeleteTree(folder), 0);
    EXPECT_FALSE(PathExists(folder));
}

TEST_F(FolderTree, ReadOnlyFileKeepsItsFolderButEverythingElseGoes)
{
    std::wstring folder = root_ + L"\\app";
    Build(folder, {L"a.txt", L"b\\", L"b\\c.txt", L"locked.dll", L"d.txt", L"e\\", L"f.txt"});
    std::wstring locked = LongPath(folder + L"\\locked.dll");
    ASSERT_TRUE(SetFileAttributesW(locked.c_str(), FILE_ATTRIBUTE_READONLY));
    DWORD attributes = GetFileAttributesW(locked.c_str());
    EXPECT_EQ(DeleteTree(folder), 0);
    EXPECT_EQ(ListingOrder(folder), std::vector<std::wstring>{L"locked.dll"});
    // Offered as it was: no attribute is changed to force it.
    EXPECT_TRUE(Recorded(L"delete " + kExtended + folder + L"\\locked.dll failed"));
    EXPECT_EQ(GetFileAttributesW(locked.c_str()), attributes);
    EXPECT_TRUE(Recorded(L"remove " + kExtended + folder + L" failed"));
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
    Build(folder, entries);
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
    EXPECT_FALSE(Recorded(L"remove " + kExtended + folder + L" failed"))
        << "a folder whose walk stopped is not offered for removal";
}

TEST_F(FolderTree, LinkToAFolderOutsideIsNeverWalked)
{
    const std::wstring install = L"T:\\links\\tree\\install";
    const std::wstring outside = L"T:\\links\\tree\\outside";
    ASSERT_TRUE(IsLink(install + L"\\dirlink"))
        << "the link fixture is made on the host before the tests (make-host-fixtures.sh)";

    EXPECT_EQ(DeleteTree(install), 0);
    EXPECT_FALSE(AnyCallMentions(install + L"\\dirlink\\")) << "the walk went through the link";
    EXPECT_TRUE(Recorded(L"remove " + kExtended + install + L"\\dirlink")
                || Recorded(L"remove " + kExtended + install + L"\\dirlink failed"));
    for (const wchar_t* kept : {L"\\keep.txt", L"\\deeper\\keep.txt"})
        EXPECT_TRUE(PathExists(outside + kept)) << Utf8(kept);
}

TEST_F(FolderTree, ListedNamesHoldingSeparatorsAreNeverJoined)
{
    // Whatever a listing hands back, a name with "\" or "/" never reaches a path.
    Simulation().on = true;
    Simulation().levels = 1;
    Simulation().rootEntries = {
        {L"..\\..\\Users", FILE_ATTRIBUTE_DIRECTORY}, {L"..\\canary.txt", FILE_ATTRIBUTE_NORMAL},
        {L"a/b.txt", FILE_ATTRIBUTE_NORMAL},          {L"plain.txt", FILE_ATTRIBUTE_NORMAL},
        {L"sub", FILE_ATTRIBUTE_DIRECTORY},
    };
    std::wstring folder = kExtended + root_ + L"\\sim";
    Simulation().rootLength = folder.size();
    EXPECT_EQ(DeleteFolderTreeAt(folder.c_str()), 0) << "an entry that cannot be reached stays";
    for (const std::wstring& call : RecordedCalls()) {
        EXPECT_EQ(call.find(L"Users"), std::wstring::npos) << Utf8(call);
        EXPECT_EQ(call.find(L"canary"), std::wstring::npos) << Utf8(call);
    }
    // The directory came first: the walk stopped there, as at a subfolder that stays.
    EXPECT_EQ(RecordedCalls(), (std::vector<std::wstring>{L"list " + folder + L"\\*", L"close"}));

    RecordedCalls().clear();
    Simulation().rootEntries = {{L"..\\canary.txt", FILE_ATTRIBUTE_NORMAL}, {L"a/b.txt", FILE_ATTRIBUTE_NORMAL},
                                {L"plain.txt", FILE_ATTRIBUTE_NORMAL}, {L"..", FILE_ATTRIBUTE_NORMAL}};
    EXPECT_NE(DeleteFolderTreeAt(folder.c_str()), 0);
    EXPECT_EQ(RecordedCalls(), (std::vector<std::wstring>{L"list " + folder + L"\\*", L"delete " + folder + L"\\plain.txt",
                                                          L"close", L"remove " + folder}));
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

DWORD WINAPI WalkSimulatedChain(void* folder)
{
    char top;
    Simulation().stackTop = &top;
    return static_cast<DWORD>(DeleteFolderTreeAt(static_cast<const wchar_t*>(folder)));
}

TEST_F(FolderTree, ChainAsDeepAsTheLongestPathFitsInHalfTheRemoversStack)
{
    // "\\?\T:\x" and 16,380 levels of "\d": 32,767 units with the terminator,
    // the longest path there is. Half the stack is left for the fields the
    // remover holds before it walks.
    size_t reserve = RemoverStackReserve();
    ASSERT_GE(reserve, 4u << 20);
    std::wstring folder = L"\\\\?\\T:\\x";
    SimulatedChain& chain = Simulation();
    chain.on = true;
    chain.rootLength = folder.size();
    chain.levels = (32766 - folder.size()) / 2;
    HANDLE walker = CreateThread(NULL, reserve / 2, WalkSimulatedChain, const_cast<wchar_t*>(folder.c_str()),
                                 STACK_SIZE_PARAM_IS_A_RESERVATION, NULL);
    ASSERT_NE(walker, HANDLE(NULL));
    ASSERT_EQ(WaitForSingleObject(walker, 120000), WAIT_OBJECT_0);
    DWORD result = 0;
    GetExitCodeThread(walker, &result);
    CloseHandle(walker);
    EXPECT_NE(result, 0u) << "every level removed";
    EXPECT_EQ(chain.deepestListed, chain.levels - 1) << "the deepest level's pattern does not fit and is not listed";
    EXPECT_EQ(chain.removed, chain.levels + 1);
    size_t perLevel = chain.stackUsed / chain.levels;
    std::printf("%zu levels, %zu bytes of stack, about %zu a level, in %zu reserved\n", chain.levels, chain.stackUsed,
                perLevel, reserve);
    EXPECT_LE(perLevel, 96u) << "a level keeps no record or path of its own";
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
