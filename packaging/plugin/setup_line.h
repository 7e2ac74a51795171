// The setup's own reading of its command line and of versions, as plain text
// operations. NSIS cuts " /D=..." from $CMDLINE and replaces a folder it
// cannot use with the default one, silently; the setup reads the line as it
// came instead, so that such a folder is refused rather than ignored.
#pragma once

#include "text.h"

struct SetupLine {
    bool folderGiven = false;     // a /D= option (even an empty one, or one in quotes)
    const Utf16Unit* folder = 0;  // what follows "/D=" to the end of the line; a quoted
                                  // "/D=..." is given from its quote, so that it reads as quoted
    bool allowDowngrade = false;  // /ALLOWDOWNGRADE, in any case
    bool silent = false;          // /S, or /s, which NSIS itself does not take
    bool invalid = false;         // a word that is none of these (a mistyped switch), or a
                                  // /D= that holds " /": a switch written after it
};

// NSIS's own rules: the program name (in quotes or up to a blank), then
// options separated by blanks, each one possibly in quotes; /D= is the last
// option and takes the rest of the line, blanks included. Every other word
// makes the line invalid: NSIS would ignore it and open its window, which an
// unattended run never closes (/NCRC too: the setup always checks itself).
SetupLine ReadSetupLine(const Utf16Unit* line);

// Dotted versions compared number by number, a missing number counting as 0
// (2.0 == 2.0.0). -1, 0 or 1; a version that is not numbers and dots
// compares as 0.0.0.0.
int CompareVersions(const Utf16Unit* a, const Utf16Unit* b);
