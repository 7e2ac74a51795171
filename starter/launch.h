// The starter's text operations: the split of its launch argument at the
// first "~", the composition of the new class path value, and the text of the
// box shown when the command cannot be started.
#pragma once

#include "text.h"

enum SplitResult {
    SPLIT_AT_SEPARATOR,  // entries before the first "~", command after it
    SPLIT_NO_SEPARATOR,  // the whole argument is the entries part
    SPLIT_TOO_LONG       // a part does not fit its field; both fields left empty
};

// The scan is unit by unit: only U+007E splits; look-alikes such as the
// fullwidth tilde U+FF5E are text like any other. The command field is only
// written when a "~" was found.
SplitResult SplitLaunchArgument(const Utf16Unit* argument, Utf16Unit* entries, size_t entriesCapacity,
                                Utf16Unit* command, size_t commandCapacity);

// True when the command part holds something besides units 0x0001-0x0020.
bool NamesAProgram(const Utf16Unit* command);

// entries = entries + ";" + previous. The ";" is added in every case and
// nothing is trimmed. False, with entries unchanged, when the result does not fit.
bool ComposeClassPath(Utf16Unit* entries, size_t capacity, const Utf16Unit* previous);

// Takes the trailing line breaks off Windows' reason for an error. A reason
// left empty names none: the failure text then names the error's number.
void TrimReason(Utf16Unit* reason);

// field = a pattern of the starter's string table (texts.rc) with "{product}"
// standing for the product's name, "{command}" for the command as given and
// "{reason}" for Windows' reason, each shown as it stands. The second form of
// the start failure, for an error Windows has no text for, names "{number}"
// instead, and reason then holds the error's decimal number. False (field
// left empty) when it does not fit.
bool ComposeStarterText(TableText pattern, const Utf16Unit* command, const Utf16Unit* reason, Utf16Unit* field,
                        size_t capacity);

// The program a command line names, as the process start takes it: after
// any leading blanks, inside double quotes up to the closing one, otherwise
// up to the first blank. False (field left empty) when it does not fit.
bool CopyProgramName(const Utf16Unit* command, Utf16Unit* field, size_t capacity);

// What a system message holds in the way of inserts (%1 to %99), as
// FormatMessage gives it with its inserts ignored.
enum ReasonInserts {
    REASON_WITHOUT_INSERTS,
    REASON_NAMES_THE_PROGRAM,  // %1 alone, without a format: the program's name fills it
    REASON_WITH_OTHER_INSERTS  // anything else, which the starter has nothing to fill with
};
ReasonInserts FindReasonInserts(const Utf16Unit* reason);

// Takes every insert (with any !format!) out of reason, and the blank before
// it, so that no literal %1 is ever shown.
void RemoveReasonInserts(Utf16Unit* reason);

// The length of the first value of variable name in an environment block
// ("NAME=value" entries, each ended by a zero unit, the block by one more),
// names compared with ASCII case ignored, as the platform matches
// "classpath". Measured in the block itself: Wine's GetEnvironmentVariableW
// reports a length kept in 16 bits. False when the variable is not set.
bool MeasureVariable(const Utf16Unit* block, const Utf16Unit* name, size_t* length);
