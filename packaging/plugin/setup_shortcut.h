// What the setup asks of its shortcut against what the shell stored, as
// plain text: the shell's link object may change or cut a field without an
// error (a path outside the code page under Wine, a long argument), so each
// field is read back from the saved file and compared whole.
#pragma once

#include "text.h"

struct ShortcutFields {
    const Utf16Unit* target;
    const Utf16Unit* arguments;
    const Utf16Unit* workingFolder;
};

// The same units, the terminator included.
bool SameText(const Utf16Unit* a, const Utf16Unit* b);

// The reason a user is shown for the first field that differs, or null when
// the shortcut holds exactly what was asked.
const Utf16Unit* ShortcutDifference(const ShortcutFields& asked, const ShortcutFields& stored);
