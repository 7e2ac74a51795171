#include "tail.h"

static bool IsBlankOrControl(unsigned char byte)
{
    return byte >= 0x01 && byte <= 0x20;
}

const char* FindCommandLineTail(const char* line, LeadByteTest isLeadByte)
{
    const unsigned char* cursor = reinterpret_cast<const unsigned char*>(line);
    if (*cursor == '"') {
        ++cursor;
        while (*cursor != '\0' && *cursor != '"') {
            // The trail byte goes with its lead byte, unless the line ends there.
            if (isLeadByte(*cursor) && cursor[1] != '\0')
                ++cursor;
            ++cursor;
        }
        if (*cursor == '"')
            ++cursor;
    } else {
        while (*cursor != '\0' && !IsBlankOrControl(*cursor))
            ++cursor;
    }
    while (IsBlankOrControl(*cursor))
        ++cursor;
    return reinterpret_cast<const char*>(cursor);
}
