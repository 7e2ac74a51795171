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

// Why a shortcut was not made as asked. The setup shows each in the user's
// language (SETUP_<key>, setup-languages.nsh).
enum ShortcutReason {
    SHORTCUT_AS_ASKED,
    SHORTCUT_OTHER_PROGRAM,           // read back with another target
    SHORTCUT_ARGUMENT_CUT,            // read back with another argument
    SHORTCUT_OTHER_WORKING_FOLDER,    // read back with another working folder
    SHORTCUT_NO_LINK_OBJECT,          // CoCreateInstance failed for writing
    SHORTCUT_PROGRAM_NOT_SET,         // IShellLinkW::SetPath
    SHORTCUT_ARGUMENT_NOT_SET,        // IShellLinkW::SetArguments
    SHORTCUT_WORKING_FOLDER_NOT_SET,  // IShellLinkW::SetWorkingDirectory
    SHORTCUT_ICON_NOT_SET,            // IShellLinkW::SetIconLocation
    SHORTCUT_NOT_SAVED,               // no IPersistFile, or Save failed
    SHORTCUT_NOT_READ_BACK,           // no link object, IPersistFile or field to read back
    SHORTCUT_NOT_LOADED,              // IPersistFile::Load of the file just saved
    SHORTCUT_TEXTS_CUT                // a text did not reach the plugin whole; the last
};

// The same units, the terminator included.
bool SameText(const Utf16Unit* a, const Utf16Unit* b);

// The first field that differs, or SHORTCUT_AS_ASKED when the shortcut holds
// exactly what was asked.
ShortcutReason ShortcutDifference(const ShortcutFields& asked, const ShortcutFields& stored);

// The reason's key, "" for SHORTCUT_AS_ASKED.
const Utf16Unit* ShortcutReasonKey(ShortcutReason reason);
