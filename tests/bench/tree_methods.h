// The ways the tree bench deletes a tree, one row each, shared by the timing
// (tree_bench) and the call count (tree_count, the same sources built with
// every file call counted).
#pragma once

#include <windows.h>

#include <string>
#include <vector>

struct FolderWalk;

// A tree listed beforehand, in the order a deletion must go: a folder's
// files, then each subfolder entered, emptied and left.
struct ListedStep {
    enum Kind { FILE, ENTER, LEAVE } kind;
    std::wstring name;
};
struct TreeList {
    std::vector<ListedStep> steps;
    size_t files = 0;
    size_t folders = 1;  // the root
    size_t depth = 0;
};

struct TreeMethod {
    const wchar_t* name;
    // Deletes the tree at root (a plain path below a drive) whole; true when it is gone.
    bool (*run)(const TreeMethod& method, const std::wstring& root, const TreeList& list);
    // The walks: adjusts the walk record after StartFolderWalk (NULL: as it starts).
    void (*setUp)(FolderWalk* walk);
    // Runs over a list of the tree made beforehand, untimed.
    bool listed;
};

// The row of that name, or NULL.
const TreeMethod* FindTreeMethod(const std::wstring& name);

// Lists the tree at root (untimed, through paths); false when it cannot.
bool ListTree(const std::wstring& root, TreeList* list);
