// The threat: an argument read other than Add/Remove Programs and deployment
// tools mean it, so that the remover walks a folder nobody named (a quote
// taken off where it belonged, a switch taken for a folder). Each rule reads
// the tail as it stands. docs/remover-safety.md, "Which arguments name an
// install folder".
#include "argument.h"

const Utf16Unit* SplitSilentSwitch(const Utf16Unit* argument, bool* silent)
{
    *silent = false;
    // Other installers' uninstallers take either case: a deployment tool's
    // "/s" must not wait on a box that nobody answers.
    if (argument[0] != UTF16('/') || (argument[1] != UTF16('S') && argument[1] != UTF16('s')))
        return argument;
    const Utf16Unit* rest = argument + 2;
    const Utf16Unit* cursor = rest;
    while (IsBlankOrControl(*cursor))
        ++cursor;
    if (*cursor == 0) {
        *silent = true;
        return cursor;
    }
    // Exactly one blank is taken, so "/S" with two blanks before "C:\a" gives a folder that still
    // begins with a blank.
    if (rest[0] != UTF16(' '))
        return argument;
    *silent = true;
    return rest + 1;
}

bool UnquoteFolderArgument(const Utf16Unit* argument, Utf16Unit* field, size_t capacity)
{
    if (capacity == 0)
        return false;
    field[0] = 0;
    size_t length = TextLength(argument);
    // A lone quote would pass as both the opening and the closing one, and length - 2 would wrap
    // around.
    if (length < 2 || argument[0] != UTF16('"') || argument[length - 1] != UTF16('"'))
        return false;
    for (size_t i = 1; i < length - 1; ++i) {
        if (argument[i] == UTF16('"'))
            return false;
    }
    return AppendUnits(field, capacity, argument + 1, length - 2);
}
