#include "setup_shortcut.h"

bool SameText(const Utf16Unit* a, const Utf16Unit* b)
{
    for (; *a != 0 && *a == *b; ++a, ++b) {
    }
    return *a == *b;
}

ShortcutReason ShortcutDifference(const ShortcutFields& asked, const ShortcutFields& stored)
{
    if (!SameText(asked.target, stored.target))
        return SHORTCUT_OTHER_PROGRAM;
    if (!SameText(asked.arguments, stored.arguments))
        return SHORTCUT_ARGUMENT_CUT;
    if (!SameText(asked.workingFolder, stored.workingFolder))
        return SHORTCUT_OTHER_WORKING_FOLDER;
    return SHORTCUT_AS_ASKED;
}

const Utf16Unit* ShortcutReasonKey(ShortcutReason reason)
{
    switch (reason) {
    case SHORTCUT_AS_ASKED:
        return UTF16("");
    case SHORTCUT_OTHER_PROGRAM:
        return UTF16("SHORTCUT_OTHER_PROGRAM");
    case SHORTCUT_ARGUMENT_CUT:
        return UTF16("SHORTCUT_ARGUMENT_CUT");
    case SHORTCUT_OTHER_WORKING_FOLDER:
        return UTF16("SHORTCUT_OTHER_WORKING_FOLDER");
    case SHORTCUT_NO_LINK_OBJECT:
        return UTF16("SHORTCUT_NO_LINK_OBJECT");
    case SHORTCUT_PROGRAM_NOT_SET:
        return UTF16("SHORTCUT_PROGRAM_NOT_SET");
    case SHORTCUT_ARGUMENT_NOT_SET:
        return UTF16("SHORTCUT_ARGUMENT_NOT_SET");
    case SHORTCUT_WORKING_FOLDER_NOT_SET:
        return UTF16("SHORTCUT_WORKING_FOLDER_NOT_SET");
    case SHORTCUT_ICON_NOT_SET:
        return UTF16("SHORTCUT_ICON_NOT_SET");
    case SHORTCUT_NOT_SAVED:
        return UTF16("SHORTCUT_NOT_SAVED");
    case SHORTCUT_NOT_READ_BACK:
        return UTF16("SHORTCUT_NOT_READ_BACK");
    case SHORTCUT_NOT_LOADED:
        return UTF16("SHORTCUT_NOT_LOADED");
    case SHORTCUT_TEXTS_CUT:
        return UTF16("SHORTCUT_TEXTS_CUT");
    }
    // Outside the enum: still a shortcut not made as asked.
    return UTF16("SHORTCUT_NOT_SAVED");
}
