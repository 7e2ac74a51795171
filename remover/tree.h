// Deletion of a folder tree, depth first, as far as it can go, through
// handles: every entry is opened relative to the folder that listed it and
// acted on only when it is the object the listing showed.
#pragma once

#include <windows.h>
#include <winternl.h>

#include "text.h"

// 64 KB of listing measured fastest; one buffer serves every level.
const ULONG kListingCapacity = 65536;

// The deepest tree walked: as deep as the longest path can reach. A folder
// below that stays, so the walk's stack stays bounded.
const size_t kDeepestLevel = 16383;

// What every level of the walk shares, so that a level costs only a few
// words of stack.
struct FolderWalk {
    // The listing of the folder being looked at. A level that descends
    // lists its folder again afterwards, since the levels below overwrote it.
    alignas(8) BYTE listing[kListingCapacity];
    ULONG listingSize;  // how much of the buffer a listing may use
    IO_STATUS_BLOCK listed;
    // Final paths, for entries whose file system gives no file identity.
    WCHAR folderPath[kLongestText];
    WCHAR entryPath[kLongestText];
    size_t depth;
    // The identity of the subfolder last removed. Another holder can keep a
    // removed folder listed, and Wine opens it again: it is not walked twice.
    LONGLONG removedFolder;
    // Set once the system has answered that it has no POSIX delete.
    bool classicDeleteOnly;
};

typedef FILE_ID_BOTH_DIR_INFORMATION ListedEntry;

// Readies walk for a run: the whole buffer, the first level, POSIX delete tried first.
void StartFolderWalk(FolderWalk* walk);

// Empties the folder that folder is a handle to, depth first, and then deletes
// it through that handle. Non-zero when it is gone. The walk of a folder
// stops at its first subfolder that stays; entries after it in listing
// order stay too. Links are deleted as links where the handle shows one, and
// are never walked: their targets are never touched.
int DeleteFolderTree(FolderWalk* walk, HANDLE folder);

// DeleteFolderTree with a walk of its own, from the install folder's handle.
int DeleteFolderTreeFrom(HANDLE folder);

// Opens the entry that folder's listing gave, by its bare name inside folder
// and never through a final link, with access besides FILE_READ_ATTRIBUTES
// and SYNCHRONIZE and the given create options. NULL unless the opened object
// is the one listed: the same kind and file identity (the same final path
// where the file system gives no identity). walk lends its path fields.
HANDLE OpenListedEntry(FolderWalk* walk, HANDLE folder, const ListedEntry* entry, ACCESS_MASK access, ULONG options);

// Deletes the object behind handle: POSIX semantics unless *classicOnly (set
// once the system answers that it has none), the classic delete disposition
// otherwise. Read-only stays read-only.
bool DeleteThroughHandle(HANDLE object, bool* classicOnly);
