#include "folder.h"

#include <stddef.h>

static bool IsDriveLetter(unsigned char byte)
{
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
}

// Skips one path component; returns where it ends (at "\" or NUL).
static const unsigned char* SkipComponent(const unsigned char* cursor, LeadByteTest isLeadByte)
{
    while (*cursor != '\0' && *cursor != '\\') {
        if (isLeadByte(*cursor) && cursor[1] != '\0')
            ++cursor;
        ++cursor;
    }
    return cursor;
}

bool IsPathBelowRoot(const char* path, LeadByteTest isLeadByte)
{
    const unsigned char* cursor = reinterpret_cast<const unsigned char*>(path);
    if (IsDriveLetter(cursor[0]) && cursor[1] == ':' && cursor[2] == '\\') {
        cursor += 3;
    } else if (cursor[0] == '\\' && cursor[1] == '\\') {
        const unsigned char* server = cursor + 2;
        const unsigned char* serverEnd = SkipComponent(server, isLeadByte);
        size_t serverLength = static_cast<size_t>(serverEnd - server);
        // "\\?\" and "\\.\" are device paths, not servers.
        if (serverLength == 0 || *serverEnd != '\\'
            || (serverLength == 1 && (server[0] == '?' || server[0] == '.')))
            return false;
        const unsigned char* share = serverEnd + 1;
        const unsigned char* shareEnd = SkipComponent(share, isLeadByte);
        if (shareEnd == share || *shareEnd != '\\')
            return false;
        cursor = shareEnd + 1;
    } else {
        return false;
    }
    // A folder name must follow the root, not another separator.
    return *cursor != '\0' && *cursor != '\\';
}
