// The starter's text operations: the split of its launch argument at the
// first "~" and the composition of the new class path value.
#pragma once

#include <stddef.h>

enum SplitResult {
    SPLIT_AT_SEPARATOR,  // entries before the first "~", command after it
    SPLIT_NO_SEPARATOR,  // the whole argument is the entries part
    SPLIT_TOO_LONG       // a part does not fit its field; both fields left empty
};

// The scan is byte-wise: a 0x7E byte splits wherever it stands, even as the
// trail byte of a double-byte character. The command field is only written
// when a "~" was found.
SplitResult SplitLaunchArgument(const char* argument, char* entries, size_t entriesCapacity,
                                char* command, size_t commandCapacity);

// entries = entries + ";" + previous. The ";" is added in every case and
// nothing is trimmed. False, with entries unchanged, when the result does not fit.
bool ComposeClassPath(char* entries, size_t capacity, const char* previous);
