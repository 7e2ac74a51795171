/*
 * One cursor passes the program name, then the blanks, and stops at the terminator, so a line
 * without arguments yields an empty text.
 */
#include "tail.h"

const Utf16Unit* FindCommandLineTail(const Utf16Unit* line)
{
    const Utf16Unit* cursor = line;
    if (*cursor == UTF16('"')) {
        ++cursor;
        while (*cursor != 0 && *cursor != UTF16('"'))
            ++cursor;
        if (*cursor == UTF16('"'))
            ++cursor;
    } else {
        while (*cursor != 0 && !IsBlankOrControl(*cursor))
            ++cursor;
    }
    while (IsBlankOrControl(*cursor))
        ++cursor;
    return cursor;
}
