// Deletion of a folder tree, depth first, as far as it can go.
#pragma once

#include <windows.h>

#include "text.h"

// What every level of the walk shares, so that a level costs only a few
// words of stack and a tree as deep as the longest path can be walked.
struct FolderWalk {
    // The folder being walked, in extended-length form; a level appends
    // "\name" for an entry (or "\*" to list) and cuts back to its own length.
    WCHAR path[kLongestText];
    // The entry just listed. A level reads it before it descends and lists
    // its next entry after, so the levels below may overwrite it.
    WIN32_FIND_DATAW entry;
};

// Non-zero when the folder whose path walk->path holds (length units) is gone.
// The walk of a folder stops at the first subfolder that stays; entries after
// it in listing order stay too. Links are removed as links, never walked.
int DeleteFolderTree(FolderWalk* walk, size_t length);

// DeleteFolderTree on folder, a path in extended-length form.
int DeleteFolderTreeAt(const WCHAR* folder);
