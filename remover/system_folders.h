// The folders that Windows and other programs use, which the remover never
// walks: gathered once a run into one set, and every question after that
// answered from it.
#pragma once

#include <windows.h>

#include "handles.h"

// A protected folder's rules, which one folder may both have.
enum FolderRule {
    RULE_WHOLE = 1,   // one of Windows' own: refused at or below it
    RULE_IN_USE = 2,  // a folder in use: refused at or above it
};

// One protected folder: as its source names it (normalised as Win32 reads
// a path), and where it really is (its final path and identity) once it has
// been opened. resolved is NULL where it was not opened or resolves to the
// same text.
struct ProtectedFolder {
    const WCHAR* named;
    const WCHAR* resolved;
    VolumeFileIdentity identity;
    BYTE rules;
    bool hasIdentity;
    bool opened;  // resolving was tried
};

// Room for every folder a machine of many profiles names, on the stack. A
// run whose folders do not fit is refused whole: it never protects less.
const int kMostProtectedFolders = 4096;
const size_t kProtectedTextUnits = 262144;

struct ProtectedSet {
    int count;
    bool complete;           // every source was read and every folder fit
    bool resolved;           // every folder was opened once for its final path and identity
    DWORD unreachableRoots;  // drives (a bit a letter) and shares (bit 26) that did not answer
    size_t used;
    ProtectedFolder folders[kMostProtectedFolders];
    WCHAR text[kProtectedTextUnits];
};

// Gathers every protected folder from every source, as text; nothing is
// opened yet. False (set incomplete) when the shell's calls cannot be loaded
// or the folders do not fit: then every folder is refused.
bool GatherProtectedFolders(ProtectedSet* set);

// True when a folder must not be walked, or when that cannot be told, by
// the rules of mask: at or below a folder of RULE_WHOLE, at or above one of
// RULE_IN_USE. The folder is compared as given (fullPath, from
// GetFullPathNameW) and as its handle holds it (final path, identity, and,
// for RULE_WHOLE, the identity of each folder above that final path); folder
// is opened without following a link, or INVALID_HANDLE_VALUE. Where the text
// alone decides, nothing is opened; otherwise each protected folder is
// opened once, for this and every later question.
bool IsRefusedFolder(ProtectedSet* set, const WCHAR* fullPath, HANDLE folder, BYTE mask);

// The install folder: both rules.
inline bool IsProtectedFolder(ProtectedSet* set, const WCHAR* fullPath, HANDLE folder)
{
    return IsRefusedFolder(set, fullPath, folder, RULE_WHOLE | RULE_IN_USE);
}

// The second rule alone: the folder is, or lies above, a folder in use. For
// folders inside one of Windows' own, such as a Programs subfolder that the
// shortcut scan emptied.
inline bool HoldsFolderInUse(ProtectedSet* set, const WCHAR* fullPath, HANDLE folder)
{
    return IsRefusedFolder(set, fullPath, folder, RULE_IN_USE);
}
