// The walk against the model on real trees below T:\ under Wine, with the
// faults Wine can show: no links (only the host can make them) and no denied
// folders; files read-only, files and folders held open by this process with
// and without sharing their deletion. The model and the generator:
// walk_model.h; QUORVANE_MODEL_SEED=N replays one seed alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "api_recorder_state.h"
#include "harness.h"
#include "tree.h"
#include "walk_model.h"

namespace {

std::wstring RealPath(const Tree& tree, const std::wstring& root, size_t node)
{
    std::wstring path;
    for (; node != 0; node = tree.nodes[node].parent)
        path = L"\\" + tree.nodes[node].name + path;
    return root + path;
}

// Handles the test holds, as another program would: closed when it is done.
struct Holds {
    std::vector<HANDLE> handles;
    void Release()
    {
        for (HANDLE handle : handles)
            CloseHandle(handle);
        handles.clear();
    }
    ~Holds() { Release(); }
};

// Makes the tree at root, its read-only files and the handles that hold
// entries open; puts the model's children in the order the file system lists
// them. Says what could not be made.
void BuildReal(Tree* tree, const std::wstring& root, Holds* holds, std::ostringstream* problems)
{
    MakeFolder(root);
    if (!PathExists(root))
        *problems << "could not make " << Utf8(root) << "\n";
    for (size_t index = 1; index < tree->nodes.size(); ++index) {
        const TreeNode& node = tree->nodes[index];
        if (node.outside)
            continue;
        std::wstring path = RealPath(*tree, root, index);
        if (node.kind == Kind::FOLDER)
            MakeFolder(path);
        else
            WriteTextFile(path, "model");
        if (!PathExists(path))
            *problems << "could not make " << Utf8(path) << "\n";
    }
    for (size_t index = 1; index < tree->nodes.size(); ++index) {
        const TreeNode& node = tree->nodes[index];
        if (node.outside)
            continue;
        std::wstring path = LongPath(RealPath(*tree, root, index));
        if (node.readOnly
            && (!SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY)
                || !(GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_READONLY)))
            *problems << "could not make " << Utf8(path) << " read-only\n";
        if (node.inUse || node.heldOpen) {
            DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | (node.heldOpen ? FILE_SHARE_DELETE : 0);
            HANDLE held = CreateFileW(path.c_str(), GENERIC_READ, share, NULL, OPEN_EXISTING,
                                      node.kind == Kind::FOLDER ? FILE_FLAG_BACKUP_SEMANTICS : 0, NULL);
            if (held == INVALID_HANDLE_VALUE)
                *problems << "could not hold " << Utf8(path) << " open\n";
            else
                holds->handles.push_back(held);
        }
    }
    for (size_t index = 0; index < tree->nodes.size(); ++index) {
        TreeNode& folder = tree->nodes[index];
        if (folder.kind != Kind::FOLDER || folder.outside)
            continue;
        std::vector<size_t> ordered;
        for (const std::wstring& name : ListingOrder(RealPath(*tree, root, index))) {
            auto child = std::find_if(folder.children.begin(), folder.children.end(),
                                      [&](size_t c) { return tree->nodes[c].name == name; });
            if (child != folder.children.end())
                ordered.push_back(*child);
        }
        if (ordered.size() != folder.children.size())
            *problems << "the listing of " << Utf8(RealPath(*tree, root, index)) << " is not the tree made\n";
        else
            folder.children = ordered;
    }
}

// One seed's real tree: the walk under Wine agrees with the model, as on
// the simulated file system.
bool CheckRealSeed(unsigned long long seed, const std::wstring& scratch, bool verbose, std::string* report)
{
    Shape shape;
    shape.real = true;
    shape.levels = 3;
    shape.largest = 30;
    shape.longestName = 40;
    Tree tree = MakeTree(seed, shape);
    std::wstring root = scratch + L"\\" + std::to_wstring(seed);
    std::ostringstream problems;
    Holds holds;
    BuildReal(&tree, root, &holds, &problems);

    HANDLE folder = CreateFileW(LongPath(root).c_str(), DELETE | FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, NULL);
    int result = 0;
    if (folder == INVALID_HANDLE_VALUE) {
        problems << "could not open " << Utf8(root) << "\n";
    } else if (problems.str().empty()) {
        NameRecordedHandle(folder, root);
        RecordedCalls().clear();
        OpenHandles() = 0;
        Simulation() = SimulatedFileSystem();
        Simulation().callBudget = 32 * tree.nodes.size() + 256;
        static FolderWalk walk;
        StartFolderWalk(&walk, folder);
        walk.listing.capacity = tree.listingSize;
        result = DeleteFolderTree(&walk, folder);
        CloseHandle(folder);
    }
    std::vector<std::wstring> calls = RecordedCalls();
    if (problems.str().empty()) {
        Expected expected = Model(tree, root);
        CompareWithModel(expected, ReadRecords(calls), &problems);
        if ((result != 0) != expected.rootGone)
            problems << "the walk returned " << result << ", the model says the folder is "
                     << (expected.rootGone ? "gone" : "kept") << "\n";
        for (size_t index = 0; index < tree.nodes.size(); ++index) {
            if (tree.nodes[index].outside)
                continue;
            std::wstring path = RealPath(tree, root, index);
            bool there = !expected.gone[index];
            if (PathExists(path) != there)
                problems << Utf8(path) << " is " << (there ? "gone" : "there") << ", the model says "
                         << (there ? "there" : "gone") << "\n";
        }
        if (OpenHandles() != 0)
            problems << OpenHandles() << " handles the walk opened were left open\n";
        if (Simulation().calls > Simulation().callBudget)
            problems << "the walk did not end within " << Simulation().callBudget << " opens and listings\n";
        // A delete that waited for a holder happens when it lets go.
        holds.Release();
        for (const std::wstring& path : expected.pending) {
            if (PathExists(path))
                problems << Utf8(path) << " is still there after its holder let go\n";
        }
    }
    bool ok = problems.str().empty();
    if (!ok || verbose)
        *report = SeedReport("real seed " + std::to_string(seed), ok, Describe(tree), problems.str(), calls, verbose);
    return ok;
}

}  // namespace

TEST_F(WalkModel, RandomRealTreesUnderWineFollowTheSameRule)
{
    bool alone = false;
    std::vector<unsigned long long> seeds = SeedsToRun(400, "QUORVANE_MODEL_REAL_SEEDS", &alone);
    std::wstring scratch = FreshScratchFolder(L"model");
    ASSERT_TRUE(PathExists(scratch));
    CheckSeeds(seeds, alone, [&](unsigned long long seed, bool verbose, std::string* report) {
        return CheckRealSeed(seed, scratch, verbose, report);
    });
    WipeTree(scratch);
}
