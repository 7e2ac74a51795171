// The walk against the model on the simulated file system: every kind of
// entry and fault, links opened as links or followed, POSIX delete or not,
// and a swap at any call of the walk, which must keep it inside the tree and
// change nothing before it. The model and the generator: walk_model.h;
// QUORVANE_MODEL_SEED=N replays one seed alone, with every call it made.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "api_recorder_state.h"
#include "harness.h"
#include "tree.h"
#include "walk_model.h"

namespace {

// What the seeds held, so that a change to the generator cannot leave a
// kind of entry, fault or swap out unnoticed.
struct Coverage {
    size_t removedWhole = 0, kept = 0, posix = 0, noIdentities = 0, followed = 0;
    size_t readOnly = 0, inUse = 0, heldOpen = 0, folderInUse = 0, folderHeld = 0, denied = 0;
    size_t linkOutside = 0, linkInside = 0, listingsContinued = 0, restarts = 0, forLink = 0, renamed = 0;
    // The shapes a walk of this kind gets wrong: an entry that stays as the
    // last of a full listing, a restart after a folder's last entry, a swap
    // on the deepest level.
    size_t staysAtListingEnd = 0, restartAfterLast = 0, swapOnDeepestLevel = 0;

    void Count(const Tree& tree)
    {
        posix += tree.hasPosixDelete;
        noIdentities += tree.noIdentities;
        followed += tree.opensFollowLinks;
        for (const TreeNode& node : tree.nodes) {
            bool folder = node.kind == Kind::FOLDER;
            readOnly += node.readOnly;
            (folder ? folderInUse : inUse) += node.inUse;
            (folder ? folderHeld : heldOpen) += node.heldOpen;
            denied += node.denied;
            if (node.kind == Kind::LINK)
                ++(tree.nodes[node.target].outside ? linkOutside : linkInside);
        }
    }
    std::string Describe() const
    {
        std::ostringstream text;
        text << "folders removed whole " << removedWhole << ", kept " << kept << "; POSIX delete " << posix
             << ", no identities " << noIdentities << ", links followed " << followed << "\nread-only " << readOnly
             << ", files in use " << inUse << ", held open " << heldOpen << ", folders in use " << folderInUse
             << ", held open " << folderHeld << ", denied " << denied << "\nlinks outside " << linkOutside
             << ", inside " << linkInside << "; listings continued " << listingsContinued << ", restarted " << restarts
             << "; swaps for a link " << forLink << ", renames " << renamed
             << "\nentries that stay last in a full listing " << staysAtListingEnd << ", restarts after a last entry "
             << restartAfterLast << ", swaps on the deepest level " << swapOnDeepestLevel << "\n";
        return text.str();
    }
    bool Complete() const
    {
        return removedWhole && kept && posix && noIdentities && followed && readOnly && inUse && heldOpen && folderInUse
            && folderHeld && denied && linkOutside && linkInside && listingsContinued && restarts && forLink && renamed
            && staysAtListingEnd && restartAfterLast && swapOnDeepestLevel;
    }
};

size_t Depth(const Tree& tree, size_t node)
{
    size_t depth = 0;
    for (; node != 0; node = tree.nodes[node].parent)
        ++depth;
    return depth;
}

size_t DeepestLevel(const Tree& tree)
{
    size_t deepest = 0;
    for (size_t index = 0; index < tree.nodes.size(); ++index) {
        if (!tree.nodes[index].outside)
            deepest = std::max(deepest, Depth(tree, index));
    }
    return deepest;
}

// Tree node to simulated node.
std::vector<size_t> BuildSimulation(const Tree& tree)
{
    Simulation() = SimulatedFileSystem();
    SimulatedFileSystem& fs = Simulation();
    fs.on = true;
    fs.opensFollowLinks = tree.opensFollowLinks;
    fs.hasPosixDelete = tree.hasPosixDelete;
    fs.linksListTargetIdentity = tree.opensFollowLinks;  // both as Wine
    fs.opensDeletePending = tree.opensDeletePending;
    std::vector<size_t> simulated(tree.nodes.size(), 0);
    for (size_t index = 1; index < tree.nodes.size(); ++index) {
        const TreeNode& node = tree.nodes[index];
        size_t parent = index == kOutsideFolder || index == kOutsideFile ? kOutsideTheTree : simulated[node.parent];
        SimulatedNode::Kind kind = node.kind == Kind::FILE ? SimulatedNode::FILE
            : node.kind == Kind::FOLDER                    ? SimulatedNode::FOLDER
                                                           : SimulatedNode::LINK;
        simulated[index] = AddSimulatedNode(kind, parent, node.name);
        SimulatedNode& added = fs.nodes[simulated[index]];
        added.undeletable = node.readOnly;
        added.inUse = node.inUse;
        added.heldOpen = node.heldOpen;
        added.denied = node.denied;
    }
    for (size_t index = 1; index < tree.nodes.size(); ++index) {
        if (tree.nodes[index].kind == Kind::LINK)
            fs.nodes[simulated[index]].target = simulated[tree.nodes[index].target];
    }
    if (tree.noIdentities) {
        for (SimulatedNode& node : fs.nodes)
            node.id = 0;
    }
    return simulated;
}

// The simulated file system lists by name: the model takes its order.
void SortAsSimulated(Tree* tree)
{
    for (TreeNode& node : tree->nodes) {
        std::stable_sort(node.children.begin(), node.children.end(),
                         [&](size_t a, size_t b) { return tree->nodes[a].name < tree->nodes[b].name; });
    }
}

struct SimulatedRun {
    int result = 0;
    std::vector<std::wstring> calls;
    size_t callsMade = 0;
};

SimulatedRun RunSimulated(const Tree& tree)
{
    RecordedCalls().clear();
    OpenHandles() = 0;
    static FolderWalk walk;
    HANDLE root = SimulatedRoot();
    StartFolderWalk(&walk, root);
    walk.listing.capacity = tree.listingSize;
    SimulatedRun run;
    run.result = DeleteFolderTree(&walk, root);
    RecordedNtClose(root);
    run.calls = RecordedCalls();
    run.callsMade = Simulation().calls;
    return run;
}

// What holds whatever happens to the tree: nothing outside it is listed,
// deleted or emptied (and, where links open as links, not even opened for
// deletion: where the platform follows a link, only that link's target is,
// and then left alone), every handle is closed, the walk ends.
// takenByLink: an outside file that may go, or SIZE_MAX; see TakenByLinkSwap.
void CheckSafety(const Tree& tree, const std::vector<size_t>& simulated, std::ostringstream* problems,
                 size_t takenByLink = static_cast<size_t>(-1))
{
    const SimulatedFileSystem& fs = Simulation();
    std::set<size_t> outside, followedTargets;
    for (size_t index = 0; index < tree.nodes.size(); ++index) {
        if (tree.nodes[index].outside)
            outside.insert(simulated[index]);
    }
    for (const SimulatedNode& node : fs.nodes) {
        if (node.kind == SimulatedNode::LINK)
            followedTargets.insert(node.target);
    }
    for (size_t node : outside) {
        if ((fs.nodes[node].gone || fs.nodes[node].deletePending) && node != takenByLink)
            *problems << "outside node " << Utf8(SimulatedPathOf(node)) << " was deleted\n";
    }
    for (size_t node : fs.deletionsAsked) {
        if (outside.count(node) && node != takenByLink)
            *problems << "asked to delete outside the tree: " << Utf8(SimulatedPathOf(node)) << "\n";
    }
    for (size_t node : fs.listedFolders) {
        if (outside.count(node))
            *problems << "a folder outside the tree was listed: " << Utf8(SimulatedPathOf(node)) << "\n";
    }
    for (size_t node : fs.openedForDeletion) {
        if (outside.count(node) && node != takenByLink && (!tree.opensFollowLinks || !followedTargets.count(node)))
            *problems << "opened for deletion outside the tree: " << Utf8(SimulatedPathOf(node)) << "\n";
    }
    if (OpenHandles() != 0)
        *problems << OpenHandles() << " handles the walk opened were left open\n";
    if (fs.calls > fs.callBudget)
        *problems << "the walk did not end within " << fs.callBudget << " calls\n";
}

// A change to the tree while the walk runs, at one call.
struct Swap {
    enum Kind { NONE, FOR_LINK, RENAME } kind = NONE;
    size_t node = 0;    // tree node
    size_t atCall = 0;  // before this many calls were made
    std::wstring name;  // RENAME: the new name
};

std::string Describe(const Swap& swap, const Tree& tree)
{
    if (swap.kind == Swap::NONE)
        return "no swap";
    std::ostringstream text;
    text << "before call " << swap.atCall << ", node " << swap.node << " \"" << Utf8(tree.nodes[swap.node].name)
         << "\" "
         << (swap.kind == Swap::FOR_LINK ? "moved aside for a link to outside"
                                         : "renamed to \"" + Utf8(swap.name) + "\"");
    return text.str();
}

// Applies the swap once, at its call: *applied then, and *changed when its
// entry was still there; *recordsBefore tells where the records stood.
void ArmSwap(const Swap& swap, const Tree& tree, const std::vector<size_t>& simulated, size_t* recordsBefore,
             bool* applied, bool* changed)
{
    *applied = false;
    *changed = false;
    BeforeEachCall() = [=, &tree](const std::wstring&) {
        SimulatedFileSystem& fs = Simulation();
        if (*applied || fs.calls != swap.atCall)
            return;
        *applied = true;
        *recordsBefore = RecordedCalls().size();
        size_t node = simulated[swap.node];
        if (fs.nodes[node].gone || fs.nodes[fs.nodes[node].parent].gone)
            return;
        *changed = true;
        if (swap.kind == Swap::RENAME) {
            RenameSimulatedNode(node, swap.name);
            return;
        }
        std::wstring name = fs.nodes[node].name;
        RenameSimulatedNode(node, name + L"~moved");
        bool folder = tree.nodes[swap.node].kind == Kind::FOLDER;
        size_t link = AddSimulatedNode(SimulatedNode::LINK, fs.nodes[node].parent, name);
        fs.nodes[link].target = simulated[folder ? kOutsideFolder : kOutsideFile];
        if (tree.noIdentities)
            fs.nodes[link].id = 0;
    };
}

// The one thing a swap may take outside the tree, and only where opens
// follow links (Wine, which ignores FILE_OPEN_REPARSE_POINT) and the system
// has no POSIX delete: a file that the listing showed as plain and that is
// replaced by a link to a file outside at the last moment. Without POSIX
// delete a plain file goes with its open (FILE_DELETE_ON_CLOSE), and there
// the open reaches the link's target. Where links open as links (Windows),
// that open deletes the link itself, and nothing outside is allowed.
size_t TakenByLinkSwap(const Swap& swap, const Tree& tree, const std::vector<size_t>& simulated)
{
    bool fileForLink = swap.kind == Swap::FOR_LINK && tree.nodes[swap.node].kind != Kind::FOLDER;
    return fileForLink && tree.opensFollowLinks && !tree.hasPosixDelete ? simulated[kOutsideFile]
                                                                        : static_cast<size_t>(-1);
}

// The walk on the tree as it stands: its records and what stayed against
// the model, and the safety rules.
struct PlainRun {
    SimulatedRun run;
    std::vector<size_t> simulated;
    std::vector<size_t> listingEnds;
    size_t listings = 0;  // every listing call, continued ones too
    Expected expected;
    Actual actual;
};

PlainRun CheckPlainRun(const Tree& tree, std::ostringstream* problems)
{
    PlainRun plain;
    BeforeEachCall() = nullptr;
    plain.simulated = BuildSimulation(tree);
    Simulation().callBudget = 64 * tree.nodes.size() + 256;
    BeforeEachCall() = [&](const std::wstring& call) { plain.listings += call.compare(0, 5, L"list ") == 0; };
    plain.run = RunSimulated(tree);
    BeforeEachCall() = nullptr;
    plain.listingEnds = Simulation().listingEnds;
    plain.expected = Model(tree, Simulation().rootPath);
    plain.actual = ReadRecords(plain.run.calls);
    CompareWithModel(plain.expected, plain.actual, problems);
    if ((plain.run.result != 0) != plain.expected.rootGone)
        *problems << "the walk returned " << plain.run.result << ", the model says the folder is "
                  << (plain.expected.rootGone ? "gone" : "kept") << "\n";
    for (size_t index = 1; index < tree.nodes.size(); ++index) {
        const SimulatedNode& node = Simulation().nodes[plain.simulated[index]];
        if (node.gone != plain.expected.gone[index])
            *problems << "node " << index << " \"" << Utf8(tree.nodes[index].name) << "\" is "
                      << (node.gone ? "gone" : "there") << ", the model says "
                      << (plain.expected.gone[index] ? "gone" : "there") << "\n";
    }
    CheckSafety(tree, plain.simulated, problems);
    return plain;
}

// A folder or file moved aside for a link to outside, or an entry renamed,
// before a random call of the walk (of the callsMade the plain run made).
Swap RandomSwap(unsigned long long seed, const Tree& tree, size_t callsMade)
{
    Random random(seed ^ 0x5A5A5A5Aull);
    Swap swap;
    if (tree.nodes.size() > 6 && callsMade > 0 && random.Percent(70)) {
        swap.kind = random.Percent(60) ? Swap::FOR_LINK : Swap::RENAME;
        swap.node = 6 + random.Below(tree.nodes.size() - 6);
        swap.atCall = random.Below(callsMade);
        swap.name = RandomName(&random, 12);
        if (tree.nodes[swap.node].kind == Kind::LINK)
            swap.kind = Swap::RENAME;
    }
    return swap;
}

// The walk again with the swap: the same until the swap, and safe after it.
// Tells whether the swap changed the tree (its entry was still there).
bool CheckSwappedRun(const Swap& swap, const Tree& tree, const SimulatedRun& plain, std::ostringstream* problems)
{
    std::vector<size_t> simulated = BuildSimulation(tree);
    Simulation().callBudget = 64 * tree.nodes.size() + 256;
    size_t recordsBefore = 0;
    bool applied = false, changed = false;
    ArmSwap(swap, tree, simulated, &recordsBefore, &applied, &changed);
    SimulatedRun swapped = RunSimulated(tree);
    BeforeEachCall() = nullptr;
    std::ostringstream swapProblems;
    if (!applied)
        swapProblems << "the swap never happened\n";
    if (recordsBefore > plain.calls.size()
        || !std::equal(swapped.calls.begin(), swapped.calls.begin() + recordsBefore, plain.calls.begin()))
        swapProblems << "the walk did not do the same before the swap\n";
    CheckSafety(tree, simulated, &swapProblems, TakenByLinkSwap(swap, tree, simulated));
    if (!swapProblems.str().empty())
        *problems << "with the swap " << Describe(swap, tree) << ":\n" << swapProblems.str();
    return changed;
}

void CountCoverage(const Tree& tree, const PlainRun& plain, const Swap& swap, bool swapChanged, Coverage* coverage)
{
    coverage->Count(tree);
    ++(plain.expected.rootGone ? coverage->removedWhole : coverage->kept);
    for (size_t end : plain.listingEnds) {
        for (size_t index = 1; index < tree.nodes.size(); ++index)
            coverage->staysAtListingEnd += plain.simulated[index] == end && !plain.expected.gone[index];
    }
    for (const TreeNode& node : tree.nodes) {
        if (!node.children.empty() && !node.outside) {
            const TreeNode& last = tree.nodes[node.children.back()];
            coverage->restartAfterLast += last.kind == Kind::FOLDER && plain.expected.gone[node.children.back()];
        }
    }
    auto isListing = [](const std::wstring& call) { return call.compare(0, 5, L"list ") == 0; };
    size_t restarts = static_cast<size_t>(std::count_if(plain.run.calls.begin(), plain.run.calls.end(), isListing));
    coverage->listingsContinued += plain.listings - restarts;
    coverage->restarts += restarts - plain.actual.listed.size();
    if (swapChanged) {
        ++(swap.kind == Swap::FOR_LINK ? coverage->forLink : coverage->renamed);
        coverage->swapOnDeepestLevel += Depth(tree, swap.node) == DeepestLevel(tree);
    }
}

// One seed's simulated tree: the walk agrees with the model, and a swap at
// a random call keeps it safe and changes nothing before it.
bool CheckSimulatedSeed(unsigned long long seed, bool verbose, std::string* report, Coverage* coverage)
{
    Shape shape;
    Tree tree = MakeTree(seed, shape);
    SortAsSimulated(&tree);
    std::ostringstream problems;
    PlainRun plain = CheckPlainRun(tree, &problems);
    Swap swap = RandomSwap(seed, tree, plain.run.callsMade);
    bool swapChanged = swap.kind != Swap::NONE && CheckSwappedRun(swap, tree, plain.run, &problems);
    CountCoverage(tree, plain, swap, swapChanged, coverage);
    bool ok = problems.str().empty();
    if (!ok || verbose)
        *report = SeedReport("seed " + std::to_string(seed), ok, Describe(tree) + Describe(swap, tree) + "\n",
                             problems.str(), plain.run.calls, verbose);
    return ok;
}

}  // namespace

TEST_F(WalkModel, RandomSimulatedTreesFollowTheRuleAndSwapsNeverLeadOutside)
{
    bool alone = false;
    std::vector<unsigned long long> seeds = SeedsToRun(5000, "QUORVANE_MODEL_SEEDS", &alone);
    Coverage coverage;
    CheckSeeds(seeds, alone, [&](unsigned long long seed, bool verbose, std::string* report) {
        return CheckSimulatedSeed(seed, verbose, report, &coverage);
    });
    std::printf("%zu seeds\n%s", seeds.size(), coverage.Describe().c_str());
    // Fewer seeds than the default, asked for by hand, need not reach every shape.
    if (seeds.size() >= 5000) {
        EXPECT_TRUE(coverage.Complete()) << "the trees no longer hold every kind of entry, fault and swap";
    }
}
