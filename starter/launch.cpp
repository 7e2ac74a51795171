#include "launch.h"

#include "text.h"

static const char kSeparator = '~';

SplitResult SplitLaunchArgument(const char* argument, char* entries, size_t entriesCapacity,
                                char* command, size_t commandCapacity)
{
    size_t entriesLength = 0;
    while (argument[entriesLength] != '\0' && argument[entriesLength] != kSeparator)
        ++entriesLength;
    bool found = argument[entriesLength] == kSeparator;

    if (entriesCapacity == 0 || entriesLength >= entriesCapacity) {
        if (entriesCapacity > 0)
            entries[0] = '\0';
        return SPLIT_TOO_LONG;
    }
    for (size_t i = 0; i < entriesLength; ++i)
        entries[i] = argument[i];
    entries[entriesLength] = '\0';

    if (!found)
        return SPLIT_NO_SEPARATOR;
    if (!CopyText(command, commandCapacity, argument + entriesLength + 1)) {
        entries[0] = '\0';
        return SPLIT_TOO_LONG;
    }
    return SPLIT_AT_SEPARATOR;
}

bool ComposeClassPath(char* entries, size_t capacity, const char* previous)
{
    size_t entriesLength = TextLength(entries);
    if (AppendText(entries, capacity, ";") && AppendText(entries, capacity, previous))
        return true;
    entries[entriesLength] = '\0';
    return false;
}
