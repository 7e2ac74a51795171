// Where a walk stands: the final path of the folder being looked at, kept
// as the walk descends and returns, against which a handle is checked to sit
// at its listed name. The tree walk and the shortcut scan each keep one.
// docs/remover-safety.md, "What Wine does differently".
#pragma once

#include "handles.h"

// The final paths that decide where a handle really is, volume included
// ("\Device\HarddiskVolume2\..." on Windows, "\??\T:\..." or
// "\??\unix\..." under Wine). The folder being looked at is read once, at
// the top of a walk; below it, a subfolder's path is its folder's plus the
// listed name, since the subfolder was checked to be the object listed there.
struct FinalPaths {
    WCHAR folder[kLongestText];
    size_t folderLength;
    size_t depth;       // levels entered below the folder read
    size_t unfitDepth;  // the level whose path did not fit, 0 while every one fits
    bool folderKnown;
    alignas(8) BYTE entry[kObjectNameCapacity];
};

// The folder to look at first: its final path read from its handle.
void ReadFolderPath(FinalPaths* paths, HANDLE folder);

// The listed subfolder is entered: its path is the folder's plus its name.
void EnterSubfolder(FinalPaths* paths, const ListedEntry* entry);

// Back in the folder the last subfolder entered was listed in.
void LeaveSubfolder(FinalPaths* paths);

// object sits at the current folder's final path plus the listed name. Under
// Wine a handle on a link holds the target, and its final path names the
// target. Wine gives names back without some of their trailing dots and
// blanks (every name's dots, the last name's blanks): a name taken without
// them is the same name.
bool IsAtListedPath(FinalPaths* paths, HANDLE object, const ListedEntry* entry);
