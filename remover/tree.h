// Deletion of a folder tree, depth first, as far as it can go, through
// handles: every entry is opened relative to the folder that listed it and
// acted on only when it is the object the listing showed.
#pragma once

#include "final_paths.h"

// The deepest tree walked: as deep as the longest path can reach. A folder
// below that stays, so the walk's stack stays bounded.
const size_t kDeepestLevel = 16383;

// A folder whose entries all went, or wait for another holder to let go, is
// tried again this many times when it answers that it is not empty, after
// waits that double from the first (8 + 16 + 32 + 64 ms at most).
const size_t kFolderDeleteRetries = 4;
const DWORD kFirstRetryWait = 8;

// The step at which something stayed: the open (with the check that the
// object is the one listed), the check of a plain file's path where the
// platform follows links, the delete disposition, a folder's own delete, or
// a subfolder below the deepest level.
enum WalkStep { STEP_NONE, STEP_OPEN, STEP_PATH, STEP_DISPOSITION, STEP_FOLDER_DELETE, STEP_DEPTH };

// What every level of the walk shares, so that a level costs only a few
// words of stack.
struct FolderWalk {
    // The listing of the folder being looked at. A level that descends
    // lists its folder again afterwards, since the levels below overwrote it.
    alignas(8) BYTE buffer[kListingCapacity];
    ListingBuffer listing;
    // The final path of the folder being looked at, read at the top and
    // renewed on every descent and return, and an entry's: where a handle really is.
    FinalPaths paths;
    size_t depth;
    // Set once the volume or the system has answered that it has no POSIX delete.
    bool classicDeleteOnly;
    // Where the platform opens a file link's target even when told not to
    // (Wine), every plain file is deleted only when its handle's final path
    // is its folder's plus the listed name; and a folder's delete is not
    // asked again there (see DeleteWalkedFolder).
    bool checkFileNames;
    // The first step at which something stayed, and the platform's answer there.
    WalkStep failedStep;
    NTSTATUS failedStatus;
};

// Readies walk for a run on the tree whose top folder is folder: the whole
// buffer, the first level, POSIX delete tried first where folder's volume
// does not say it lacks it, file names checked where the platform needs it.
void StartFolderWalk(FolderWalk* walk, HANDLE folder);

// Empties the folder that folder is a handle to, depth first, and then deletes
// it through that handle; true when it is gone. The walk of a folder stops at
// its first subfolder that stays; entries after it in listing order stay too.
// Links are deleted as links where the handle shows one, and are never
// walked: their targets are never touched.
bool DeleteFolderTree(FolderWalk* walk, HANDLE folder);

// DeleteFolderTree with a walk of its own, from the install folder's handle.
bool DeleteFolderTreeFrom(HANDLE folder);
