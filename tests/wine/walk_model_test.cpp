// DeleteFolderTree checked against a plain model of its rule, on random trees:
// on the simulated file system, with every kind of entry and fault and a swap
// at any call, and on real trees below T:\ with the faults Wine can show.
// Every tree comes from a seed; a failing seed prints itself and its tree,
// QUORVANE_MODEL_SEED=N replays it alone, and walk-model-seeds.txt keeps the
// seeds that once failed, replayed by every run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "api_recorder_state.h"
#include "harness.h"
#include "tree.h"

namespace {

// splitmix64: the same numbers from every compiler and library.
class Random {
public:
    explicit Random(unsigned long long seed) : state_(seed * 0xD1B54A32D192ED03ull) {}
    unsigned long long Next()
    {
        unsigned long long z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    size_t Below(size_t n) { return n == 0 ? 0 : static_cast<size_t>(Next() % n); }
    bool Percent(size_t p) { return Below(100) < p; }

private:
    unsigned long long state_;
};

enum class Kind { FILE, FOLDER, LINK };

struct TreeNode {
    Kind kind = Kind::FOLDER;
    std::wstring name;
    size_t parent = 0;
    std::vector<size_t> children;  // in listing order
    bool outside = false;          // not in the walked tree: a link's target and its canaries
    size_t target = 0;             // a link's
    // Why it cannot go: read-only (every delete fails); in use (held
    // without sharing deletion: an open for deletion fails); held open
    // (held with deletion shared: a classic delete waits for the holder);
    // denied (no right to delete: an open for deletion is refused).
    bool readOnly = false, inUse = false, heldOpen = false, denied = false;
};

// A tree and the platform it lives on.
struct Tree {
    std::vector<TreeNode> nodes;  // 0: the folder the walk is given
    bool opensFollowLinks = false;
    bool hasPosixDelete = false;
    bool noIdentities = false;
    bool opensDeletePending = false;
    ULONG listingSize = kListingCapacity;
};

bool IsFolderLike(const Tree& tree, const TreeNode& node)
{
    return node.kind == Kind::FOLDER || (node.kind == Kind::LINK && tree.nodes[node.target].kind == Kind::FOLDER);
}

// --- Random trees ---------------------------------------------------------

struct Shape {
    bool real = false;  // made on the real file system: no links, no denied folders
    size_t levels = 5, width = 6, largest = 60;
    size_t faultPercent = 10;
    size_t longestName = 12;
};

std::wstring RandomName(Random* random, size_t longest)
{
    // Inner dots and blanks, non-ASCII letters, one name in eight long, so
    // that a few entries fill a small listing.
    static const std::wstring ends = L"abcdefghijklmnopqrstuvwxyz0123456789-_\x00e9\x0436\x65e5";
    static const std::wstring inner = ends + L". ";
    size_t length = random->Percent(12) ? longest / 2 + random->Below(longest / 2 + 1) : 1 + random->Below(8);
    std::wstring name;
    for (size_t i = 0; i < length; ++i) {
        const std::wstring& units = (i == 0 || i + 1 == length) ? ends : inner;
        name += units[random->Below(units.size())];
    }
    return name;
}

size_t AddNode(Tree* tree, Kind kind, size_t parent, const std::wstring& name, bool outside)
{
    TreeNode node;
    node.kind = kind;
    node.name = name;
    node.parent = parent;
    node.outside = outside;
    tree->nodes.push_back(node);
    size_t index = tree->nodes.size() - 1;
    if (index != parent)
        tree->nodes[parent].children.push_back(index);
    return index;
}

void AddEntries(Tree* tree, Random* random, const Shape& shape, size_t folder, size_t levelsLeft,
                const std::vector<size_t>& linkTargets)
{
    size_t width = random->Below(shape.width + 1);
    std::set<std::wstring> names;
    for (size_t i = 0; i < width && tree->nodes.size() < shape.largest; ++i) {
        std::wstring name = RandomName(random, shape.longestName);
        if (!names.insert(name).second)
            continue;
        Kind kind = Kind::FILE;
        if (levelsLeft > 0 && random->Percent(35))
            kind = Kind::FOLDER;
        else if (!shape.real && random->Percent(12))
            kind = Kind::LINK;
        size_t node = AddNode(tree, kind, folder, name, false);
        TreeNode& added = tree->nodes[node];
        if (random->Percent(shape.faultPercent)) {
            size_t why = random->Below(kind == Kind::FOLDER ? (shape.real ? 2 : 3) : (kind == Kind::FILE ? 3 : 1));
            if (kind == Kind::FOLDER)
                (why == 0 ? added.inUse : why == 1 ? added.heldOpen : added.denied) = true;
            else if (kind == Kind::FILE)
                (why == 0 ? added.readOnly : why == 1 ? added.inUse : added.heldOpen) = true;
            else
                added.readOnly = true;
        }
        if (kind == Kind::LINK) {
            // Outside, or at anything already in the tree: a folder above, a
            // sibling, a file.
            std::vector<size_t> inside;
            for (size_t other = 0; other < tree->nodes.size(); ++other) {
                if (!tree->nodes[other].outside && tree->nodes[other].kind != Kind::LINK)
                    inside.push_back(other);
            }
            const std::vector<size_t>& from = random->Percent(60) ? linkTargets : inside;
            tree->nodes[node].target = from[random->Below(from.size())];
        }
        if (kind == Kind::FOLDER)
            AddEntries(tree, random, shape, node, levelsLeft - 1, linkTargets);
    }
}

// The outside folder, file and canaries come first, so that their indices
// are the same in every tree: 1 the folder "outside" with canary.txt (2) and
// deeper (3) holding canary.txt (4), 5 the file "outside.txt".
const size_t kOutsideFolder = 1, kOutsideFile = 5;

Tree MakeTree(unsigned long long seed, const Shape& shape)
{
    Random random(seed);
    Tree tree;
    AddNode(&tree, Kind::FOLDER, 0, L"", false);
    AddNode(&tree, Kind::FOLDER, 0, L"outside", true);
    AddNode(&tree, Kind::FILE, kOutsideFolder, L"canary.txt", true);
    size_t deeper = AddNode(&tree, Kind::FOLDER, kOutsideFolder, L"deeper", true);
    AddNode(&tree, Kind::FILE, deeper, L"canary.txt", true);
    AddNode(&tree, Kind::FILE, 0, L"outside.txt", true);
    tree.nodes[0].children.clear();  // the outside nodes are no entries of the root
    if (!shape.real) {
        tree.opensFollowLinks = random.Percent(50);
        tree.hasPosixDelete = random.Percent(50);
        tree.noIdentities = random.Percent(15);
    }
    // As Wine, which has identities everywhere.
    tree.opensDeletePending = shape.real || (tree.opensFollowLinks && !tree.noIdentities);
    Shape sized = shape;
    sized.levels = 1 + random.Below(shape.levels);
    sized.width = 1 + random.Below(shape.width);
    sized.faultPercent = random.Percent(25) ? 0 : shape.faultPercent;
    AddEntries(&tree, &random, sized, 0, sized.levels, {kOutsideFolder, kOutsideFile, deeper});
    // The smallest listing holds the largest entry and little more; some runs
    // have the whole buffer.
    size_t longest = 0;
    for (const TreeNode& node : tree.nodes)
        longest = std::max(longest, node.name.size());
    ULONG smallest = static_cast<ULONG>(offsetof(FILE_ID_BOTH_DIR_INFORMATION, FileName) + longest * sizeof(WCHAR) + 8);
    tree.listingSize = random.Percent(15) ? kListingCapacity : smallest + static_cast<ULONG>(random.Below(1200));
    return tree;
}

std::string Describe(const Tree& tree, size_t node, size_t indent)
{
    std::ostringstream text;
    for (size_t child : tree.nodes[node].children) {
        const TreeNode& n = tree.nodes[child];
        text << std::string(indent, ' ') << (n.kind == Kind::FILE ? "file " : n.kind == Kind::FOLDER ? "folder " : "link ")
             << '"' << Utf8(n.name) << '"';
        if (n.kind == Kind::LINK)
            text << " -> " << (tree.nodes[n.target].outside ? "outside " : "") << "node " << n.target << " \""
                 << Utf8(tree.nodes[n.target].name) << '"';
        text << (n.readOnly ? " read-only" : "") << (n.inUse ? " in-use" : "") << (n.heldOpen ? " held-open" : "")
             << (n.denied ? " denied" : "") << "  (node " << child << ")\n";
        text << Describe(tree, child, indent + 2);
    }
    return text.str();
}

std::string Describe(const Tree& tree)
{
    std::ostringstream text;
    text << (tree.opensFollowLinks ? "opens follow links" : "links opened as links")
         << (tree.hasPosixDelete ? ", POSIX delete" : ", classic delete only")
         << (tree.noIdentities ? ", no file identities" : "")
         << (tree.opensDeletePending ? ", names pending deletion open" : "") << ", listing of " << tree.listingSize << " bytes\n"
         << Describe(tree, 0, 2);
    return text.str();
}

// --- The model -------------------------------------------------------------

struct Expected {
    std::vector<std::wstring> offers;   // entry paths, in the order the walk opens them first
    std::vector<std::wstring> deletes;  // "delete <path>" records, " failed" after those that fail
    std::set<std::wstring> listed;      // folders walked
    std::set<std::wstring> pending;     // deleted, but listed while another holds them
    std::map<std::wstring, size_t> pendingIn;  // by folder path
    std::set<std::wstring> stays;       // entries offered that stay, pending ones too
    std::vector<bool> gone;             // by node
    bool rootGone = false;
    bool opensDeletePending = false;
};

// The rule, plainly: the entries of a folder in listing order, depth first.
// A file (or a link of either kind) is offered once: it goes, or it stays and
// the walk goes on. A link is deleted as a link where the platform opens it
// as one; where the platform follows it, the walk meets another object and
// the link stays. A folder is walked and then removed; a subfolder (or a
// link to a folder) that stays stops its parent's walk, and the parent is
// then not offered. A classic delete of something another holds open takes
// effect only when the holder lets go: until then its name stays, and so
// does its folder, though the walk, which saw the delete go through, goes on.
bool ModelFolder(const Tree& tree, size_t folder, const std::wstring& path, bool mayDelete, Expected* expected)
{
    expected->listed.insert(path);
    for (size_t child : tree.nodes[folder].children) {
        const TreeNode& node = tree.nodes[child];
        std::wstring entry = path + L"\\" + node.name;
        expected->offers.push_back(entry);
        if (node.kind == Kind::FOLDER) {
            if (node.denied || !ModelFolder(tree, child, entry, !node.inUse, expected))
                return false;
            continue;
        }
        bool deleted = false;
        if (!(node.kind == Kind::LINK && tree.opensFollowLinks) && !node.inUse) {
            deleted = !node.readOnly;
            expected->deletes.push_back(L"delete " + entry + (deleted ? L"" : L" failed"));
        }
        if (deleted && node.heldOpen && !tree.hasPosixDelete) {
            expected->pending.insert(entry);
            ++expected->pendingIn[path];
            deleted = false;
        }
        if (deleted) {
            expected->gone[child] = true;
            continue;
        }
        expected->stays.insert(entry);
        if (IsFolderLike(tree, node))
            return false;
    }
    const std::vector<size_t>& children = tree.nodes[folder].children;
    bool empty = std::all_of(children.begin(), children.end(), [&](size_t child) { return expected->gone[child]; });
    bool removed = mayDelete && empty;
    expected->deletes.push_back(L"delete " + path + (removed ? L"" : L" failed"));
    if (removed && tree.nodes[folder].heldOpen && !tree.hasPosixDelete) {
        expected->pending.insert(path);
        expected->stays.insert(path);
        ++expected->pendingIn[path.substr(0, path.rfind(L'\\'))];
        return true;
    }
    if (!removed && folder != 0)
        expected->stays.insert(path);
    expected->gone[folder] = removed;
    return removed;
}

Expected Model(const Tree& tree, const std::wstring& rootPath)
{
    Expected expected;
    expected.gone.assign(tree.nodes.size(), false);
    expected.opensDeletePending = tree.opensDeletePending;
    expected.rootGone = ModelFolder(tree, 0, rootPath, true, &expected);
    return expected;
}

// --- The walk's records, against the model ----------------------------------

const std::wstring kFailed = L" failed";

bool EndsWithFailed(const std::wstring& call)
{
    return call.size() > kFailed.size() && call.compare(call.size() - kFailed.size(), kFailed.size(), kFailed) == 0;
}

std::wstring StripFailed(const std::wstring& text)
{
    return EndsWithFailed(text) ? text.substr(0, text.size() - kFailed.size()) : text;
}

struct Actual {
    std::vector<std::wstring> offers, deletes;
    std::set<std::wstring> listed;
    // Entries offered again: the path, and its delete record if one was made.
    std::vector<std::pair<std::wstring, std::wstring>> reoffers;
};

// A folder in use is opened a second time without DELETE, to be emptied:
// that is one offer. An entry opened again is set apart, with its delete.
Actual ReadRecords(const std::vector<std::wstring>& calls)
{
    Actual actual;
    std::set<std::wstring> offered;
    std::wstring lastOpen, reoffered;
    bool lastOpenFailed = false;
    for (const std::wstring& call : calls) {
        if (call.compare(0, 5, L"open ") == 0) {
            bool failed = EndsWithFailed(call);
            std::wstring path = StripFailed(call.substr(5));
            bool retry = lastOpenFailed && path == lastOpen;
            lastOpen = path;
            lastOpenFailed = failed;
            if (retry)
                continue;
            if (offered.count(path)) {
                reoffered = path;
                actual.reoffers.push_back({path, std::wstring()});
                continue;
            }
            reoffered.clear();
            offered.insert(path);
            actual.offers.push_back(path);
        } else if (call.compare(0, 7, L"delete ") == 0) {
            if (!reoffered.empty() && StripFailed(call.substr(7)) == reoffered)
                actual.reoffers.back().second = call;
            else
                actual.deletes.push_back(call);
        } else if (call.compare(0, 5, L"list ") == 0) {
            actual.listed.insert(StripFailed(call.substr(5)));
        }
    }
    return actual;
}

void CompareLists(const char* what, const std::vector<std::wstring>& expected, const std::vector<std::wstring>& actual,
                  std::ostringstream* problems)
{
    if (expected == actual)
        return;
    size_t at = 0;
    while (at < expected.size() && at < actual.size() && expected[at] == actual[at])
        ++at;
    *problems << what << " differ at " << at << " (model " << expected.size() << ", walk " << actual.size() << "):\n";
    for (size_t i = at >= 2 ? at - 2 : 0; i < at + 3 && i < std::max(expected.size(), actual.size()); ++i)
        *problems << "  model: " << (i < expected.size() ? Utf8(expected[i]) : "-") << "\n  walk:  "
                  << (i < actual.size() ? Utf8(actual[i]) : "-") << "\n";
}

// Every entry is offered once: one whose delete waits for another holder,
// and so stays listed, is never opened again after a restart, nor is one
// that stayed.
void CheckReoffers(const Actual& actual, std::ostringstream* problems)
{
    for (const auto& reoffer : actual.reoffers)
        *problems << "offered again: " << Utf8(reoffer.first) << (reoffer.second.empty() ? "" : ", and deleted again")
                  << "\n";
}

void CompareWithModel(const Expected& expected, const Actual& actual, std::ostringstream* problems)
{
    CheckReoffers(actual, problems);
    CompareLists("offers", expected.offers, actual.offers, problems);
    CompareLists("deletes", expected.deletes, actual.deletes, problems);
    if (expected.listed != actual.listed)
        *problems << "the folders listed are not the folders walked\n";
}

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
             << ", inside " << linkInside << "; listings continued " << listingsContinued << ", restarted "
             << restarts << "; swaps for a link " << forLink << ", renames " << renamed << "\nentries that stay last in a full listing "
             << staysAtListingEnd << ", restarts after a last entry " << restartAfterLast << ", swaps on the deepest level "
             << swapOnDeepestLevel << "\n";
        return text.str();
    }
    bool Complete() const
    {
        return removedWhole && kept && posix && noIdentities && followed && readOnly && inUse && heldOpen
            && folderInUse && folderHeld && denied && linkOutside && linkInside && listingsContinued && restarts
            && forLink && renamed && staysAtListingEnd && restartAfterLast && swapOnDeepestLevel;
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

// --- The simulated runs -------------------------------------------------------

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
        SimulatedNode::Kind kind = node.kind == Kind::FILE     ? SimulatedNode::FILE
            : node.kind == Kind::FOLDER ? SimulatedNode::FOLDER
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
    text << "before call " << swap.atCall << ", node " << swap.node << " \"" << Utf8(tree.nodes[swap.node].name) << "\" "
         << (swap.kind == Swap::FOR_LINK ? "moved aside for a link to outside" : "renamed to \"" + Utf8(swap.name) + "\"");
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

// One seed's simulated tree: the walk agrees with the model, and a swap at
// a random call keeps it safe and changes nothing before it.
bool CheckSimulatedSeed(unsigned long long seed, bool verbose, std::string* report, Coverage* coverage)
{
    Shape shape;
    Tree tree = MakeTree(seed, shape);
    SortAsSimulated(&tree);
    std::ostringstream problems;

    BeforeEachCall() = nullptr;
    std::vector<size_t> simulated = BuildSimulation(tree);
    Simulation().callBudget = 64 * tree.nodes.size() + 256;
    size_t listings = 0;
    BeforeEachCall() = [&](const std::wstring& call) { listings += call.compare(0, 5, L"list ") == 0; };
    SimulatedRun plain = RunSimulated(tree);
    BeforeEachCall() = nullptr;
    std::vector<size_t> plainListingEnds = Simulation().listingEnds;
    Expected expected = Model(tree, Simulation().rootPath);
    Actual actual = ReadRecords(plain.calls);
    CompareWithModel(expected, actual, &problems);
    if ((plain.result != 0) != expected.rootGone)
        problems << "the walk returned " << plain.result << ", the model says the folder is "
                 << (expected.rootGone ? "gone" : "kept") << "\n";
    for (size_t index = 1; index < tree.nodes.size(); ++index) {
        const SimulatedNode& node = Simulation().nodes[simulated[index]];
        if (node.gone != expected.gone[index])
            problems << "node " << index << " \"" << Utf8(tree.nodes[index].name) << "\" is "
                     << (node.gone ? "gone" : "there") << ", the model says " << (expected.gone[index] ? "gone" : "there")
                     << "\n";
    }
    CheckSafety(tree, simulated, &problems);

    // The swap: a folder or file moved aside for a link to outside, or an
    // entry renamed, before a random call of the walk.
    Random random(seed ^ 0x5A5A5A5Aull);
    Swap swap;
    bool swapChanged = false;
    if (tree.nodes.size() > 6 && plain.callsMade > 0 && random.Percent(70)) {
        swap.kind = random.Percent(60) ? Swap::FOR_LINK : Swap::RENAME;
        swap.node = 6 + random.Below(tree.nodes.size() - 6);
        swap.atCall = random.Below(plain.callsMade);
        swap.name = RandomName(&random, 12);
        if (tree.nodes[swap.node].kind == Kind::LINK)
            swap.kind = Swap::RENAME;
    }
    if (swap.kind != Swap::NONE) {
        simulated = BuildSimulation(tree);
        Simulation().callBudget = 64 * tree.nodes.size() + 256;
        size_t recordsBefore = 0;
        bool applied = false;
        ArmSwap(swap, tree, simulated, &recordsBefore, &applied, &swapChanged);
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
            problems << "with the swap " << Describe(swap, tree) << ":\n" << swapProblems.str();
    }

    coverage->Count(tree);
    ++(expected.rootGone ? coverage->removedWhole : coverage->kept);
    for (size_t end : plainListingEnds) {
        for (size_t index = 1; index < tree.nodes.size(); ++index)
            coverage->staysAtListingEnd += simulated[index] == end && !expected.gone[index];
    }
    for (const TreeNode& node : tree.nodes) {
        if (!node.children.empty() && !node.outside) {
            const TreeNode& last = tree.nodes[node.children.back()];
            coverage->restartAfterLast += last.kind == Kind::FOLDER && expected.gone[node.children.back()];
        }
    }
    size_t restarts = static_cast<size_t>(std::count_if(plain.calls.begin(), plain.calls.end(), [](const std::wstring& call) {
        return call.compare(0, 5, L"list ") == 0;
    }));
    coverage->listingsContinued += listings - restarts;
    coverage->restarts += restarts - actual.listed.size();
    if (swapChanged) {
        ++(swap.kind == Swap::FOR_LINK ? coverage->forLink : coverage->renamed);
        coverage->swapOnDeepestLevel += Depth(tree, swap.node) == DeepestLevel(tree);
    }

    bool ok = problems.str().empty();
    if (!ok || verbose) {
        std::ostringstream text;
        text << "seed " << seed << (ok ? "" : " FAILED") << ": " << Describe(tree) << Describe(swap, tree) << "\n"
             << problems.str();
        if (verbose) {
            for (const std::wstring& call : plain.calls)
                text << "  " << Utf8(call) << "\n";
        }
        *report = text.str();
    }
    return ok;
}

// --- Real trees below T:\ ---------------------------------------------------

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
        if (node.readOnly && (!SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY)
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
    if (!ok || verbose) {
        std::ostringstream text;
        text << "real seed " << seed << (ok ? "" : " FAILED") << ": " << Describe(tree) << problems.str();
        if (verbose) {
            for (const std::wstring& call : calls)
                text << "  " << Utf8(call) << "\n";
        }
        *report = text.str();
    }
    return ok;
}

size_t SettingOr(const char* name, size_t otherwise)
{
    const char* value = std::getenv(name);
    return value && *value ? static_cast<size_t>(std::strtoull(value, NULL, 10)) : otherwise;
}

// The seeds that once failed, from walk-model-seeds.txt: a number a line, "#" comments.
bool ReadCommittedSeeds(std::vector<unsigned long long>* seeds)
{
    std::string text;
    if (!ReadTextFile(ProgramPath(L"walk-model-seeds.txt"), &text))
        return false;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        line = line.substr(0, line.find('#'));
        std::istringstream fields(line);
        unsigned long long seed;
        if (fields >> seed)
            seeds->push_back(seed);
    }
    return true;
}

// The seeds to run: QUORVANE_MODEL_SEED=N alone, or the committed ones and
// 1..count (count from QUORVANE_MODEL_SEEDS when set).
std::vector<unsigned long long> SeedsToRun(size_t count, const char* countSetting, bool* alone)
{
    std::vector<unsigned long long> seeds;
    size_t single = SettingOr("QUORVANE_MODEL_SEED", 0);
    *alone = single != 0;
    if (*alone)
        return {single};
    EXPECT_TRUE(ReadCommittedSeeds(&seeds)) << "walk-model-seeds.txt is copied next to the tests";
    count = SettingOr(countSetting, count);
    for (unsigned long long seed = 1; seed <= count; ++seed)
        seeds.push_back(seed);
    return seeds;
}

void ReportFailures(const std::vector<unsigned long long>& failed)
{
    if (failed.empty())
        return;
    std::ostringstream list;
    for (unsigned long long seed : failed)
        list << ' ' << seed;
    ADD_FAILURE() << failed.size() << " seeds failed:" << list.str()
                  << "\nreplay one with QUORVANE_MODEL_SEED=N; add it to tests/wine/walk-model-seeds.txt";
}

class WalkModel : public testing::Test {
protected:
    void SetUp() override
    {
        RecordedCalls().clear();
        OpenHandles() = 0;
        BeforeEachOpen() = nullptr;
        BeforeEachCall() = nullptr;
        Simulation() = SimulatedFileSystem();
    }
    void TearDown() override
    {
        BeforeEachCall() = nullptr;
        Simulation() = SimulatedFileSystem();
    }
};

TEST_F(WalkModel, RandomSimulatedTreesFollowTheRuleAndSwapsNeverLeadOutside)
{
    bool alone = false;
    std::vector<unsigned long long> seeds = SeedsToRun(5000, "QUORVANE_MODEL_SEEDS", &alone);
    std::vector<unsigned long long> failed;
    Coverage coverage;
    for (unsigned long long seed : seeds) {
        std::string report;
        if (!CheckSimulatedSeed(seed, alone, &report, &coverage)) {
            failed.push_back(seed);
            if (failed.size() <= 3)
                ADD_FAILURE() << report;
        } else if (alone) {
            std::printf("%s", report.c_str());
        }
    }
    ReportFailures(failed);
    std::printf("%zu seeds\n%s", seeds.size(), coverage.Describe().c_str());
    // Fewer seeds than the default, asked for by hand, need not reach every shape.
    if (seeds.size() >= 5000) {
        EXPECT_TRUE(coverage.Complete()) << "the trees no longer hold every kind of entry, fault and swap";
    }
}

TEST_F(WalkModel, RandomRealTreesUnderWineFollowTheSameRule)
{
    // No links (only the host can make them) and no denied folders; files
    // read-only, files and folders held open by this process with and
    // without sharing their deletion.
    bool alone = false;
    std::vector<unsigned long long> seeds = SeedsToRun(400, "QUORVANE_MODEL_REAL_SEEDS", &alone);
    std::wstring scratch = FreshScratchFolder(L"model");
    std::vector<unsigned long long> failed;
    for (unsigned long long seed : seeds) {
        std::string report;
        if (!CheckRealSeed(seed, scratch, alone, &report)) {
            failed.push_back(seed);
            if (failed.size() <= 3)
                ADD_FAILURE() << report;
        } else if (alone) {
            std::printf("%s", report.c_str());
        }
    }
    ReportFailures(failed);
    WipeTree(scratch);
}

}  // namespace
