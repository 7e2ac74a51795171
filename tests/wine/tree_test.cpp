// DeleteFolderTree in-process, on fixture trees below T:\, with its file
// calls recorded.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "api_recorder.h"
#include "harness.h"
#include "tree.h"

namespace {

// Names of a folder's entries in the order the file system lists them.
std::vector<std::string> ListingOrder(const std::string& folder)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA entry;
    HANDLE search = ::FindFirstFileA((folder + "\\*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        std::string name = entry.cFileName;
        if (name != "." && name != "..")
            names.push_back(name);
    } while (::FindNextFileA(search, &entry));
    ::FindClose(search);
    return names;
}

// Makes folders ("d\") and files ("d\f.txt") below root.
void Build(const std::string& root, const std::vector<std::string>& entries)
{
    MakeFolder(root);
    for (const std::string& entry : entries) {
        if (entry.back() == '\\')
            MakeFolder(root + "\\" + entry.substr(0, entry.size() - 1));
        else
            WriteTextFile(root + "\\" + entry, entry);
    }
}

bool Recorded(const std::string& call)
{
    const std::vector<std::string>& calls = RecordedCalls();
    return std::find(calls.begin(), calls.end(), call) != calls.end();
}

bool AnyCallMentions(const std::string& path)
{
    for (const std::string& call : RecordedCalls()) {
        if (call.find(path) != std::string::npos)
            return true;
    }
    return false;
}

class FolderTree : public testing::Test {
protected:
    void SetUp() override
    {
        root_ = FreshScratchFolder(std::string("tree\\") + testing::UnitTest::GetInstance()->current_test_info()->name());
        RecordedCalls().clear();
        OpenListings() = 0;
    }

    void TearDown() override
    {
        EXPECT_EQ(OpenListings(), 0) << "a listing was left open";
    }

    std::string root_;
};

TEST_F(FolderTree, EmptyFolderIsRemoved)
{
    std::string folder = root_ + "\\empty";
    MakeFolder(folder);
    EXPECT_NE(DeleteFolderTree(folder.c_str()), 0);
    EXPECT_FALSE(PathExists(folder));
    EXPECT_EQ(RecordedCalls(), (std::vector<std::string>{"list " + folder + "\\*", "close", "remove " + folder}));
}

TEST_F(FolderTree, MissingFolderFailsAndTouchesNothing)
{
    std::string folder = root_ + "\\missing";
    WriteTextFile(root_ + "\\sibling.txt", "x");
    EXPECT_EQ(DeleteFolderTree(folder.c_str()), 0);
    EXPECT_EQ(RecordedCalls(),
              (std::vector<std::string>{"list " + folder + "\\* failed", "remove " + folder + " failed"}));
    EXPECT_TRUE(PathExists(root_ + "\\sibling.txt"));
}

TEST_F(FolderTree, NestedTreeGoesWholeDepthFirst)
{
    std::string folder = root_ + "\\app";
    Build(folder, {"a.txt", "b\\", "b\\c.txt", "b\\d\\", "b\\d\\e.txt", "b\\d\\f\\", "g\\", "h.txt",
                   "i\\", "i\\j.txt", "name with blanks.txt", "k.l.m\\"});
    WriteTextFile(root_ + "\\sibling.txt", "x");
    EXPECT_NE(DeleteFolderTree(folder.c_str()), 0);
    EXPECT_FALSE(PathExists(folder));
    EXPECT_TRUE(PathExists(root_ + "\\sibling.txt"));

    // Every folder is listed, emptied and removed before anything outside it is touched again.
    const std::vector<std::string>& calls = RecordedCalls();
    for (const std::string& sub : {folder + "\\b", folder + "\\b\\d", folder + "\\i"}) {
        auto opened = std::find(calls.begin(), calls.end(), "list " + sub + "\\*");
        auto removed = std::find(calls.begin(), calls.end(), "remove " + sub);
        ASSERT_TRUE(opened != calls.end() && removed != calls.end()) << sub;
        for (auto call = opened + 1; call != removed; ++call) {
            bool insideSub = call->find(sub + "\\") != std::string::npos || *call == "close";
            EXPECT_TRUE(insideSub) << *call << " while walking " << sub;
        }
    }
}

TEST_F(FolderTree, ReadOnlyFileKeepsItsFolderButEverythingElseGoes)
{
    std::string folder = root_ + "\\app";
    Build(folder, {"a.txt", "b\\", "b\\c.txt", "locked.dll", "d.txt", "e\\", "f.txt"});
    ASSERT_TRUE(SetFileAttributesA((folder + "\\locked.dll").c_str(), FILE_ATTRIBUTE_READONLY));
    DWORD attributes = GetFileAttributesA((folder + "\\locked.dll").c_str());
    EXPECT_EQ(DeleteFolderTree(folder.c_str()), 0);
    EXPECT_EQ(ListingOrder(folder), std::vector<std::string>{"locked.dll"});
    // Offered as it was: no attribute is changed to force it.
    EXPECT_TRUE(Recorded("delete " + folder + "\\locked.dll failed"));
    EXPECT_EQ(GetFileAttributesA((folder + "\\locked.dll").c_str()), attributes);
    EXPECT_TRUE(Recorded("remove " + folder + " failed"));
}

TEST_F(FolderTree, SubfolderThatStaysStopsItsParentsWalk)
{
    std::string folder = root_ + "\\app";
    std::vector<std::string> entries = {"stuck\\", "stuck\\locked.dll", "stuck\\loose.txt", "stuck\\inner\\"};
    for (char c = 'a'; c <= 'l'; ++c) {
        entries.push_back(std::string(1, c) + ".txt");
        entries.push_back(std::string(1, c) + c + "\\");
        entries.push_back(std::string(1, c) + c + "\\x.txt");
    }
    Build(folder, entries);
    ASSERT_TRUE(SetFileAttributesA((folder + "\\stuck\\locked.dll").c_str(), FILE_ATTRIBUTE_READONLY));
    std::vector<std::string> order = ListingOrder(folder);
    auto stuck = std::find(order.begin(), order.end(), "stuck");
    ASSERT_NE(stuck, order.end());

    EXPECT_EQ(DeleteFolderTree(folder.c_str()), 0);
    for (auto name = order.begin(); name != stuck; ++name)
        EXPECT_FALSE(PathExists(folder + "\\" + *name)) << *name << " was listed before the folder that stayed";
    EXPECT_EQ(ListingOrder(folder + "\\stuck"), std::vector<std::string>{"locked.dll"});
    for (auto name = stuck + 1; name != order.end(); ++name) {
        EXPECT_TRUE(PathExists(folder + "\\" + *name)) << *name << " was listed after the folder that stayed";
        EXPECT_FALSE(AnyCallMentions(folder + "\\" + *name)) << *name;
    }
    EXPECT_TRUE(PathExists(folder));
    EXPECT_FALSE(Recorded("remove " + folder + " failed")) << "a folder whose walk stopped is not offered for removal";
}

TEST_F(FolderTree, TrailingSeparatorIsDoubled)
{
    std::string folder = root_ + "\\app\\";
    Build(root_ + "\\app", {"a.txt", "b\\", "b\\c.txt"});
    EXPECT_NE(DeleteFolderTree(folder.c_str()), 0);
    EXPECT_FALSE(PathExists(root_ + "\\app"));
    EXPECT_TRUE(Recorded("list " + folder + "\\*"));
    EXPECT_TRUE(Recorded("delete " + folder + "\\a.txt"));
    EXPECT_TRUE(Recorded("list " + folder + "\\b\\*"));
    EXPECT_TRUE(Recorded("remove " + folder));
}

TEST_F(FolderTree, LinkToAFolderOutsideIsNeverWalked)
{
    const std::string install = "T:\\links\\tree\\install";
    const std::string outside = "T:\\links\\tree\\outside";
    DWORD link = GetFileAttributesA((install + "\\dirlink").c_str());
    ASSERT_TRUE(link != INVALID_FILE_ATTRIBUTES && (link & FILE_ATTRIBUTE_REPARSE_POINT))
        << "the link fixture is made on the host before the tests (make-link-fixtures.sh)";

    EXPECT_EQ(DeleteFolderTree(install.c_str()), 0);
    EXPECT_FALSE(AnyCallMentions(install + "\\dirlink\\")) << "the walk went through the link";
    EXPECT_TRUE(Recorded("remove " + install + "\\dirlink") || Recorded("remove " + install + "\\dirlink failed"));
    for (const char* kept : {"\\keep.txt", "\\deeper\\keep.txt"})
        EXPECT_TRUE(PathExists(outside + kept)) << kept;
    // A file link is deleted like a file when it is reached; its target stays either way.
    if (Recorded("delete " + install + "\\filelink.txt")) {
        EXPECT_FALSE(PathExists(install + "\\filelink.txt"));
    }
}

TEST_F(FolderTree, PathsAtTheFieldLimits)
{
    auto folderOf = [&](size_t length) { return root_ + "\\" + std::string(length - root_.size() - 1, 'f'); };

    // Pattern of 259 characters: listed. Entry paths of 259 fit, 260 do not.
    std::string folder = folderOf(257);
    Build(folder, {"a", "bb", "cc\\", "cc\\x"});
    EXPECT_EQ(DeleteFolderTree(folder.c_str()), 0);
    EXPECT_TRUE(Recorded("list " + folder + "\\*"));
    EXPECT_TRUE(Recorded("delete " + folder + "\\a"));
    EXPECT_FALSE(PathExists(folder + "\\a"));
    EXPECT_FALSE(AnyCallMentions(folder + "\\bb"));
    EXPECT_FALSE(AnyCallMentions(folder + "\\cc"));
    // The too-long subfolder counts as one that stayed: the walk stops there.
    EXPECT_TRUE(PathExists(folder + "\\cc\\x"));
    EXPECT_TRUE(PathExists(folder + "\\bb"));  // listed before "cc" or after it: it stays either way
    WipeTree(folder);

    // Pattern of 260 characters: nothing is listed; the folder is still offered as it stands.
    folder = folderOf(258);
    MakeFolder(folder);
    RecordedCalls().clear();
    EXPECT_NE(DeleteFolderTree(folder.c_str()), 0);
    EXPECT_EQ(RecordedCalls(), std::vector<std::string>{"remove " + folder});
    EXPECT_FALSE(PathExists(folder));

    Build(folder, {"x"});
    RecordedCalls().clear();
    EXPECT_EQ(DeleteFolderTree(folder.c_str()), 0);
    EXPECT_EQ(RecordedCalls(), std::vector<std::string>{"remove " + folder + " failed"});
    EXPECT_TRUE(PathExists(folder + "\\x"));
}

}  // namespace
