// The setup's rule for the folder it installs into, as plain text operations:
// the folder a user picks (on the directory page or with /D=) becomes the
// product's own folder, or is refused with the reason. Every use of the
// folder (files, entry, shortcut) takes the one path this gives.
#pragma once

#include "text.h"

enum FolderVerdict {
    FOLDER_USABLE,
    FOLDER_NOT_GIVEN,         // empty
    FOLDER_QUOTED,            // holds a double quote
    FOLDER_LEADING_BLANK,     // begins with a blank
    FOLDER_NOT_FULL_PATH,     // not "X:\...": relative, a UNC or device path
    FOLDER_ROOT,              // a drive's root
    FOLDER_PERCENT,           // the shell would expand it in the shortcut's target
    FOLDER_BAD_CHARACTER,     // * ? < > | : or a control character in a name
    FOLDER_EMPTY_PART,        // "\\" inside
    FOLDER_DOT_PART,          // a part that is "." or ".."
    FOLDER_TRAILING_DOT,      // a part ending in a dot or a blank: Windows drops it
    FOLDER_TOO_LONG,          // a file's path in it would reach 260 characters
    FOLDER_SPLITS_CLASS_PATH  // "~" or ";" in a folder that class path entries name; the last
};

// A path of the installed folder: below 260 characters with its terminator.
const size_t kInstallFolderCapacity = 260;
// "\starter.exe", the shortcut's target below the folder.
const size_t kShortestLongestFile = 12;

// Forward slashes become backslashes, trailing separators go, and "\" and the
// product's name are appended unless the last part already is that name (in
// any case). Then
// the result is checked; entriesHoldFolder: the shortcut's class path entries
// name the install folder, where "~" (the starter's split) and ";" (Java's
// separator) cannot stand; longestFile: the units of the longest path the
// setup writes below the folder, its leading "\" included (at least
// "\starter.exe"), which must stay below 260 with the folder. folder gets
// the result only when it is usable.
FolderVerdict MakeInstallFolder(const Utf16Unit* picked, bool entriesHoldFolder, size_t longestFile, Utf16Unit* folder,
                                size_t capacity);

// The verdict's key, "" for a usable folder: the setup shows the language
// string SETUP_<key> in the user's language (setup-languages.nsh), so the
// plugin holds no sentence of its own. FOLDER_NOT_USABLE for a value
// outside the enum, which refuses too.
const Utf16Unit* FolderVerdictKey(FolderVerdict verdict);
