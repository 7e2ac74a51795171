// The model, the generator and the seeds, as walk_model.h says.
#include "walk_model.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "harness.h"

namespace {

// Appends a node and gives back its index, which is how nodes refer to each other. The push_back
// may move the whole vector, so a TreeNode reference taken before a call must not be used after
// it.
size_t AddNode(Tree* tree, Kind kind, size_t parent, const std::wstring& name, bool outside)
{
    TreeNode node;
    node.kind = kind;
    node.name = name;
    node.parent = parent;
    node.outside = outside;
    tree->nodes.push_back(node);
    size_t index = tree->nodes.size() - 1;
    // The first node is made with parent 0, its own index. Without this test the root would be its
    // own child, and the recursion in Describe and ModelFolder would not end.
    if (index != parent)
        tree->nodes[parent].children.push_back(index);
    return index;
}

// Fills one folder and, depth first, the subfolders it creates. shape.largest bounds the whole
// tree, the root and the five outside nodes included, so 60 leaves room for 54 entries. The order
// of the draws is part of what a seed means: one draw more, or one moved, gives other trees for
// the same seeds.
void AddEntries(Tree* tree, Random* random, const Shape& shape, size_t folder, size_t levelsLeft,
                const std::vector<size_t>& linkTargets)
{
    // From 0 to shape.width, so a folder can be empty. A name drawn twice uses up its turn, so the
    // folder may also end with fewer entries than this.
    size_t width = random->Below(shape.width + 1);
    std::set<std::wstring> names;
    for (size_t i = 0; i < width && tree->nodes.size() < shape.largest; ++i) {
        std::wstring name = RandomName(random, shape.longestName);
        if (!names.insert(name).second)
            continue;
        Kind kind = Kind::FILE;
        // At levelsLeft 0 no folder is possible, which ends the recursion. The link draw is made
        // only for what did not become a folder, so about 8 entries in 100 are links (12 percent
        // of the other 65).
        if (levelsLeft > 0 && random->Percent(35))
            kind = Kind::FOLDER;
        else if (!shape.real && random->Percent(12))
            kind = Kind::LINK;
        size_t node = AddNode(tree, kind, folder, name, false);
        TreeNode& added = tree->nodes[node];
        if (random->Percent(shape.faultPercent)) {
            // The number of reasons depends on the kind: a real folder draws 0 or 1 and so is
            // never denied, a simulated one draws 0 to 2, a file 0 to 2, and a link has the one
            // reason, read-only.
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
                // Links are left out, the new one among them, so no link leads to another link or
                // to itself. The root always qualifies, so the list is never empty.
                if (!tree->nodes[other].outside && tree->nodes[other].kind != Kind::LINK)
                    inside.push_back(other);
            }
            const std::vector<size_t>& from = random->Percent(60) ? linkTargets : inside;
            tree->nodes[node].target = from[random->Below(from.size())];
        }
        // Reached through the index: the nodes added by the recursion can move the vector, after
        // which the reference above is no longer valid.
        if (kind == Kind::FOLDER)
            AddEntries(tree, random, shape, node, levelsLeft - 1, linkTargets);
    }
}

std::string Describe(const Tree& tree, size_t node, size_t indent)
{
    std::ostringstream text;
    for (size_t child : tree.nodes[node].children) {
        const TreeNode& n = tree.nodes[child];
        text << std::string(indent, ' ')
             << (n.kind == Kind::FILE         ? "file "
                     : n.kind == Kind::FOLDER ? "folder "
                                              : "link ")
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

}  // namespace

// Looking one step through a link is enough, because the generator never points a link at another
// link.
bool IsFolderLike(const Tree& tree, const TreeNode& node)
{
    return node.kind == Kind::FOLDER || (node.kind == Kind::LINK && tree.nodes[node.target].kind == Kind::FOLDER);
}

// --- Random trees ---------------------------------------------------------

std::wstring RandomName(Random* random, size_t longest)
{
    // Inner dots and blanks, non-ASCII letters, one name in eight long, so
    // that a few entries fill a small listing.
    static const std::wstring ends = L"abcdefghijklmnopqrstuvwxyz0123456789-_\x00e9\x0436\x65e5";
    // Built from ends, so it must be initialised after it. The letters are all lower case, so two
    // names in a folder cannot differ in case alone, which Windows would take as the same name.
    static const std::wstring inner = ends + L". ";
    // With longest 12, a long name has 6 to 12 units and the others 1 to 8.
    size_t length = random->Percent(12) ? longest / 2 + random->Below(longest / 2 + 1) : 1 + random->Below(8);
    std::wstring name;
    for (size_t i = 0; i < length; ++i) {
        // The first and last units are never a dot or a blank: Win32 path handling drops them from
        // the end of a name, and the file would then have another name than the node. It also
        // rules out "." and "..".
        const std::wstring& units = (i == 0 || i + 1 == length) ? ends : inner;
        name += units[random->Below(units.size())];
    }
    return name;
}

// Everything random comes from the one generator seeded here, so a seed and a shape together fix
// the tree and its platform.
Tree MakeTree(unsigned long long seed, const Shape& shape)
{
    Random random(seed);
    Tree tree;
    // These six calls must stay first and in this order, as kOutsideFolder and kOutsideFile are
    // the indices they produce.
    AddNode(&tree, Kind::FOLDER, 0, L"", false);
    AddNode(&tree, Kind::FOLDER, 0, L"outside", true);
    AddNode(&tree, Kind::FILE, kOutsideFolder, L"canary.txt", true);
    size_t deeper = AddNode(&tree, Kind::FOLDER, kOutsideFolder, L"deeper", true);
    AddNode(&tree, Kind::FILE, deeper, L"canary.txt", true);
    AddNode(&tree, Kind::FILE, 0, L"outside.txt", true);
    tree.nodes[0].children.clear();  // the outside nodes are no entries of the root
    // A real tree keeps the false defaults and makes none of these draws, so the same seed gives a
    // different tree for a real shape than for a simulated one.
    if (!shape.real) {
        tree.opensFollowLinks = random.Percent(50);
        tree.hasPosixDelete = random.Percent(50);
        tree.noIdentities = random.Percent(15);
    }
    // As Wine, which has identities everywhere.
    tree.opensDeletePending = shape.real || (tree.opensFollowLinks && !tree.noIdentities);
    Shape sized = shape;
    // Each tree gets its own limits, from 1 up to those of the shape, so small trees come up as
    // well as large ones. A quarter of the trees have no faults on their nodes.
    sized.levels = 1 + random.Below(shape.levels);
    sized.width = 1 + random.Below(shape.width);
    sized.faultPercent = random.Percent(25) ? 0 : shape.faultPercent;
    AddEntries(&tree, &random, sized, 0, sized.levels, {kOutsideFolder, kOutsideFile, deeper});
    // The smallest listing holds the largest entry and little more; some runs
    // have the whole buffer.
    size_t longest = 0;
    for (const TreeNode& node : tree.nodes)
        longest = std::max(longest, node.name.size());
    // With a longest name of 12 units this is the fixed part of the record, 24 bytes of name and 8
    // to spare. A buffer smaller than one entry could not return that entry at all.
    ULONG smallest = static_cast<ULONG>(offsetof(FILE_ID_BOTH_DIR_INFORMATION, FileName) + longest * sizeof(WCHAR) + 8);
    tree.listingSize = random.Percent(15) ? kListingCapacity : smallest + static_cast<ULONG>(random.Below(1200));
    return tree;
}

std::string Describe(const Tree& tree)
{
    std::ostringstream text;
    text << (tree.opensFollowLinks ? "opens follow links" : "links opened as links")
         << (tree.hasPosixDelete ? ", POSIX delete" : ", classic delete only")
         << (tree.noIdentities ? ", no file identities" : "")
         << (tree.opensDeletePending ? ", names pending deletion open" : "") << ", listing of " << tree.listingSize
         << " bytes\n"
         << Describe(tree, 0, 2);
    return text.str();
}

// --- The model -------------------------------------------------------------

namespace {

// Returns whether the parent's walk may go on, which is not quite whether the folder is gone: one
// whose deletion is pending returns true with its gone flag still false. mayDelete is false for a
// folder in use, which is emptied all the same and then fails to be deleted.
bool ModelFolder(const Tree& tree, size_t folder, const std::wstring& path, bool mayDelete, Expected* expected)
{
    expected->listed.insert(path);
    for (size_t child : tree.nodes[folder].children) {
        const TreeNode& node = tree.nodes[child];
        std::wstring entry = path + L"\\" + node.name;
        expected->offers.push_back(entry);
        if (node.kind == Kind::FOLDER) {
            // A denied folder is offered but neither listed nor deleted. The false passes up
            // through every caller, so no folder above it gets a delete record either.
            if (node.denied || !ModelFolder(tree, child, entry, !node.inUse, expected))
                return false;
            continue;
        }
        bool deleted = false;
        // A followed link and a file in use get no delete record, since the walk never has them
        // open for deletion. A read-only entry does get one, ending in " failed".
        if (!(node.kind == Kind::LINK && tree.opensFollowLinks) && !node.inUse) {
            deleted = !node.readOnly;
            expected->deletes.push_back(L"delete " + entry + (deleted ? L"" : L" failed"));
        }
        // The record above stays a success, as the walk saw the delete go through. Only the
        // outcome changes: the name counts as staying, and its folder will not be empty.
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
        // A file, or a link to one, that stays lets the loop go on to the next entry. A link to a
        // folder ends this folder before its own delete is recorded.
        if (IsFolderLike(tree, node))
            return false;
    }
    const std::vector<size_t>& children = tree.nodes[folder].children;
    // True for a folder without children. A pending child is not gone: a folder holding just one
    // pending file gets "delete <path> failed" and returns false, which stops its parent too.
    bool empty = std::all_of(children.begin(), children.end(), [&](size_t child) { return expected->gone[child]; });
    bool removed = mayDelete && empty;
    expected->deletes.push_back(L"delete " + path + (removed ? L"" : L" failed"));
    if (removed && tree.nodes[folder].heldOpen && !tree.hasPosixDelete) {
        expected->pending.insert(path);
        expected->stays.insert(path);
        // Counted under the parent's path, the part before the last backslash. The parent's walk
        // goes on, but its own delete will fail because this name is still there.
        ++expected->pendingIn[path.substr(0, path.rfind(L'\\'))];
        return true;
    }
    // The root is not an entry of any walked folder and was never offered, so it is not counted
    // among those that stay.
    if (!removed && folder != 0)
        expected->stays.insert(path);
    expected->gone[folder] = removed;
    return removed;
}

}  // namespace

Expected Model(const Tree& tree, const std::wstring& rootPath)
{
    Expected expected;
    // Sized before the recursion, which writes gone by node index. The outside nodes keep false,
    // as the model never enters them.
    expected.gone.assign(tree.nodes.size(), false);
    expected.opensDeletePending = tree.opensDeletePending;
    expected.rootGone = ModelFolder(tree, 0, rootPath, true, &expected);
    return expected;
}

// --- The walk's records, against the model ----------------------------------

namespace {

const std::wstring kFailed = L" failed";

bool EndsWithFailed(const std::wstring& call)
{
    // The size test comes first so that the subtraction cannot wrap around on a shorter text.
    return call.size() > kFailed.size() && call.compare(call.size() - kFailed.size(), kFailed.size(), kFailed) == 0;
}

std::wstring StripFailed(const std::wstring& text)
{
    return EndsWithFailed(text) ? text.substr(0, text.size() - kFailed.size()) : text;
}

}  // namespace

// Sorts the calls in one pass, remembering the last open and the entry now being offered again.
// Lines that are not opens, deletes or listings are ignored.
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
            // "open X failed" followed by "open X" is one offer. Deletes and listings in between
            // do not matter, only that no other path was opened.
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
            // Belongs to the second offer of the same path, so it is kept out of deletes, where it
            // would shift the comparison with the model. reoffered is set only along with a new
            // element of reoffers, so back() exists.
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

namespace {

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
        *problems << "  model: " << (i < expected.size() ? Utf8(expected[i]) : "-")
                  << "\n  walk:  " << (i < actual.size() ? Utf8(actual[i]) : "-") << "\n";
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

}  // namespace

// Leaves problems untouched when all agrees, so an empty stream means a match. The order counts
// for offers and deletes, but not for the folders listed. What is pending or stays is not compared
// here.
void CompareWithModel(const Expected& expected, const Actual& actual, std::ostringstream* problems)
{
    CheckReoffers(actual, problems);
    CompareLists("offers", expected.offers, actual.offers, problems);
    CompareLists("deletes", expected.deletes, actual.deletes, problems);
    if (expected.listed != actual.listed)
        *problems << "the folders listed are not the folders walked\n";
}

// --- The seeds -------------------------------------------------------------

namespace {

size_t SettingOr(const char* name, size_t otherwise)
{
    const char* value = std::getenv(name);
    // An unset or empty variable gives the default, but text that is no number gives 0.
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
        // Without a "#" find gives npos and the whole line is kept. Blank lines and pure comments
        // yield no number and are passed over.
        line = line.substr(0, line.find('#'));
        std::istringstream fields(line);
        unsigned long long seed;
        if (fields >> seed)
            seeds->push_back(seed);
    }
    return true;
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

}  // namespace

std::vector<unsigned long long> SeedsToRun(size_t count, const char* countSetting, bool* alone)
{
    std::vector<unsigned long long> seeds;
    // 0 stands for "not set", so seed 0 cannot be asked for alone.
    size_t single = SettingOr("QUORVANE_MODEL_SEED", 0);
    *alone = single != 0;
    if (*alone)
        return {single};
    // An expectation, not an assertion: without the file the test fails, but the numbered seeds
    // still run. A seed both in the file and within the count runs twice.
    EXPECT_TRUE(ReadCommittedSeeds(&seeds)) << "walk-model-seeds.txt is copied next to the tests";
    count = SettingOr(countSetting, count);
    for (unsigned long long seed = 1; seed <= count; ++seed)
        seeds.push_back(seed);
    return seeds;
}

void CheckSeeds(const std::vector<unsigned long long>& seeds, bool alone, const SeedCheck& check)
{
    std::vector<unsigned long long> failed;
    for (unsigned long long seed : seeds) {
        std::string report;
        if (!check(seed, alone, &report)) {
            failed.push_back(seed);
            // Later failures are only collected here; ReportFailures then names every failed seed
            // in one message.
            if (failed.size() <= 3)
                ADD_FAILURE() << report;
        } else if (alone) {
            std::printf("%s", report.c_str());
        }
    }
    ReportFailures(failed);
}

std::string SeedReport(const std::string& what, bool ok, const std::string& tree, const std::string& problems,
                       const std::vector<std::wstring>& calls, bool verbose)
{
    std::ostringstream text;
    text << what << (ok ? "" : " FAILED") << ": " << tree << problems;
    if (verbose) {
        for (const std::wstring& call : calls)
            text << "  " << Utf8(call) << "\n";
    }
    return text.str();
}
