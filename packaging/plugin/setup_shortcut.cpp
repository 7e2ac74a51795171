#include "setup_shortcut.h"

bool SameText(const Utf16Unit* a, const Utf16Unit* b)
{
    for (; *a != 0 && *a == *b; ++a, ++b) {
    }
    return *a == *b;
}

const Utf16Unit* ShortcutDifference(const ShortcutFields& asked, const ShortcutFields& stored)
{
    if (!SameText(asked.target, stored.target))
        return UTF16("the shortcut was written with another program");
    if (!SameText(asked.arguments, stored.arguments))
        return UTF16("the shortcut's argument was not written whole");
    if (!SameText(asked.workingFolder, stored.workingFolder))
        return UTF16("the shortcut was written with another working folder");
    return 0;
}
