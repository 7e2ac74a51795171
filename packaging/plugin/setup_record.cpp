#include "setup_record.h"

static bool IsRefusedUnit(Utf16Unit unit)
{
    return unit < 0x20 || unit == ':' || unit == '/' || unit == '*' || unit == '?' || unit == '"' || unit == '<'
        || unit == '>' || unit == '|';
}

bool IsRecordedPath(const Utf16Unit* path)
{
    size_t start = 0;
    for (size_t i = 0;; ++i) {
        if (i >= 260 || (path[i] != 0 && IsRefusedUnit(path[i])))
            return false;
        if (path[i] != '\\' && path[i] != 0)
            continue;
        size_t length = i - start;
        if (length == 0 || path[i - 1] == '.' || path[i - 1] == ' ')
            return false;  // empty, ".", "..", or a name Windows would cut
        if (path[i] == 0)
            return true;
        start = i + 1;
    }
}
