// The walk's rule as a plain model, and the random trees it is checked on:
// the generator (every tree from a seed), the model of what the walk must do
// with a tree, the walk's records read back and compared with it, and the
// seeds to run. The runners on the simulated file system and on real trees
// below T:\ are the tests (walk_model_simulated_test.cpp, walk_model_real_test.cpp).
#pragma once

#include <windows.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "api_recorder_state.h"
#include "tree.h"

// splitmix64: the same numbers from every compiler and library.
class Random {
public:
    explicit Random(unsigned long long seed)
        : state_(seed * 0xD1B54A32D192ED03ull)
    {
    }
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

bool IsFolderLike(const Tree& tree, const TreeNode& node);

// --- Random trees ---------------------------------------------------------

struct Shape {
    bool real = false;  // made on the real file system: no links, no denied folders
    size_t levels = 5, width = 6, largest = 60;
    size_t faultPercent = 10;
    size_t longestName = 12;
};

// A name of up to longest units.
std::wstring RandomName(Random* random, size_t longest);

// The outside folder, file and canaries come first, so that their indices
// are the same in every tree: 1 the folder "outside" with canary.txt (2) and
// deeper (3) holding canary.txt (4), 5 the file "outside.txt".
const size_t kOutsideFolder = 1, kOutsideFile = 5;

Tree MakeTree(unsigned long long seed, const Shape& shape);
// The platform and the tree, an entry a line, for a failure's report.
std::string Describe(const Tree& tree);

// --- The model -------------------------------------------------------------

struct Expected {
    std::vector<std::wstring> offers;          // entry paths, in the order the walk opens them first
    std::vector<std::wstring> deletes;         // "delete <path>" records, " failed" after those that fail
    std::set<std::wstring> listed;             // folders walked
    std::set<std::wstring> pending;            // deleted, but listed while another holds them
    std::map<std::wstring, size_t> pendingIn;  // by folder path
    std::set<std::wstring> stays;              // entries offered that stay, pending ones too
    std::vector<bool> gone;                    // by node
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
Expected Model(const Tree& tree, const std::wstring& rootPath);

// --- The walk's records, against the model ----------------------------------

struct Actual {
    std::vector<std::wstring> offers, deletes;
    std::set<std::wstring> listed;
    // Entries offered again: the path, and its delete record if one was made.
    std::vector<std::pair<std::wstring, std::wstring>> reoffers;
};

// A folder in use is opened a second time without DELETE, to be emptied:
// that is one offer. An entry opened again is set apart, with its delete.
Actual ReadRecords(const std::vector<std::wstring>& calls);
// Each difference from the model, a line each, into problems.
void CompareWithModel(const Expected& expected, const Actual& actual, std::ostringstream* problems);

// --- The seeds -------------------------------------------------------------

// The seeds to run: QUORVANE_MODEL_SEED=N alone (*alone then), or those in
// walk-model-seeds.txt and 1..count (count from countSetting when set).
std::vector<unsigned long long> SeedsToRun(size_t count, const char* countSetting, bool* alone);
// Checks each seed; one that fails is reported (the first three in full),
// and a seed run alone prints its report even when it passes. check tells
// whether the seed passed and fills its report (verbose: when run alone).
typedef std::function<bool(unsigned long long seed, bool verbose, std::string* report)> SeedCheck;
void CheckSeeds(const std::vector<unsigned long long>& seeds, bool alone, const SeedCheck& check);
// A seed's report: its tree, what was wrong, and with verbose every call the walk made.
std::string SeedReport(const std::string& what, bool ok, const std::string& tree, const std::string& problems,
                       const std::vector<std::wstring>& calls, bool verbose);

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
