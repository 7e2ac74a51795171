#include "launch.h"

#include "product.h"

static const Utf16Unit kSeparator = UTF16('~');

SplitResult SplitLaunchArgument(const Utf16Unit* argument, Utf16Unit* entries, size_t entriesCapacity,
                                Utf16Unit* command, size_t commandCapacity)
{
    size_t entriesLength = 0;
    while (argument[entriesLength] != 0 && argument[entriesLength] != kSeparator)
        ++entriesLength;
    bool found = argument[entriesLength] == kSeparator;

    if (entriesCapacity == 0)
        return SPLIT_TOO_LONG;
    entries[0] = 0;
    if (!AppendUnits(entries, entriesCapacity, argument, entriesLength))
        return SPLIT_TOO_LONG;

    if (!found)
        return SPLIT_NO_SEPARATOR;
    // Any later "~" stays in the command: "a.jar~run ~x" gives "a.jar" and "run ~x".
    if (!CopyText(command, commandCapacity, argument + entriesLength + 1)) {
        entries[0] = 0;
        return SPLIT_TOO_LONG;
    }
    return SPLIT_AT_SEPARATOR;
}

bool NamesAProgram(const Utf16Unit* command)
{
    for (; *command != 0; ++command) {
        if (!IsBlankOrControl(*command))
            return true;
    }
    return false;
}

bool ComposeClassPath(Utf16Unit* entries, size_t capacity, const Utf16Unit* previous)
{
    // Kept for the way back: the ";" may fit where previous does not, and cutting at the old
    // length takes it out again. With an empty previous, "a.jar" becomes "a.jar;".
    size_t entriesLength = TextLength(entries);
    if (AppendText(entries, capacity, UTF16(";")) && AppendText(entries, capacity, previous))
        return true;
    entries[entriesLength] = 0;
    return false;
}

static bool IsLineBreak(Utf16Unit unit)
{
    return unit == UTF16('\r') || unit == UTF16('\n');
}

void TrimReason(Utf16Unit* reason)
{
    size_t length = TextLength(reason);
    while (length > 0 && IsLineBreak(reason[length - 1]))
        --length;
    reason[length] = 0;
}

bool ComposeStarterText(TableText pattern, const Utf16Unit* command, const Utf16Unit* reason, Utf16Unit* field,
                        size_t capacity)
{
    const PatternInsert inserts[] = {
        {UTF16("{product}"), kProductName},
        {UTF16("{command}"), command},
        {UTF16("{reason}"), reason},
        {UTF16("{number}"), reason},
    };
    return FillPattern(pattern, inserts, sizeof inserts / sizeof inserts[0], field, capacity);
}

bool CopyProgramName(const Utf16Unit* command, Utf16Unit* field, size_t capacity)
{
    while (IsBlankOrControl(*command))
        ++command;
    // The end unit also tells the mode: after a quote, blanks belong to the name, and without a
    // closing quote it runs to the end of the text.
    Utf16Unit end = UTF16(' ');
    if (*command == UTF16('"')) {
        end = UTF16('"');
        ++command;
    }
    size_t length = 0;
    while (command[length] != 0 && command[length] != end && !(end == UTF16(' ') && IsBlankOrControl(command[length])))
        ++length;
    if (capacity == 0)
        return false;
    field[0] = 0;
    return AppendUnits(field, capacity, command, length);
}

static bool IsDigit(Utf16Unit unit)
{
    return unit >= UTF16('0') && unit <= UTF16('9');
}

// The units an insert at text (a "%" and a digit 1-9) takes: its number and any "!format!".
static size_t InsertLength(const Utf16Unit* text)
{
    // The caller has checked the "%" and the digit, so text[2] is at worst the terminator. "%1"
    // gives 2, "%12" gives 3 and "%1!s!" gives 5; in "%1!s" the "!" is not closed and the length
    // stays 2.
    size_t length = 2;
    if (IsDigit(text[length]))
        ++length;
    if (text[length] == UTF16('!')) {
        size_t close = length + 1;
        while (text[close] != 0 && text[close] != UTF16('!'))
            ++close;
        if (text[close] == UTF16('!'))
            length = close + 1;
    }
    return length;
}

static bool IsInsert(const Utf16Unit* text)
{
    return text[0] == UTF16('%') && text[1] >= UTF16('1') && text[1] <= UTF16('9');
}

ReasonInserts FindReasonInserts(const Utf16Unit* reason)
{
    ReasonInserts found = REASON_WITHOUT_INSERTS;
    for (size_t i = 0; reason[i] != 0; ++i) {
        // An escaped "%%" is stepped over whole, or the second sign of "%%1" would pass for an
        // insert.
        if (reason[i] == UTF16('%') && reason[i + 1] == UTF16('%')) {
            ++i;
        } else if (IsInsert(reason + i)) {
            // "%12" begins with 1 too, so the length must also be 2. Another kind of insert
            // decides at once; after a plain "%1" the search goes on.
            if (reason[i + 1] != UTF16('1') || InsertLength(reason + i) != 2)
                return REASON_WITH_OTHER_INSERTS;
            found = REASON_NAMES_THE_PROGRAM;
        }
    }
    return found;
}

void RemoveReasonInserts(Utf16Unit* reason)
{
    size_t to = 0;
    size_t pastLonePercent = 0;  // where the unit after the last lone "%" kept goes; 0 before any
    for (size_t from = 0; reason[from] != 0;) {
        if (reason[from] == UTF16('%') && reason[from + 1] == UTF16('%')) {
            reason[to++] = reason[from++];
            reason[to++] = reason[from++];
        } else if (IsInsert(reason + from)) {
            from += InsertLength(reason + from);
            // A blank after a lone "%" stays: without it the two would make
            // an insert of what follows ("% %1!s!2" is not "%2").
            if (to > 0 && reason[to - 1] == UTF16(' ') && !(pastLonePercent > 0 && to - 1 == pastLonePercent))
                --to;
        } else {
            if (reason[from] == UTF16('%'))
                pastLonePercent = to + 1;
            reason[to++] = reason[from++];
        }
    }
    reason[to] = 0;
}

static Utf16Unit FoldAscii(Utf16Unit unit)
{
    return unit >= UTF16('a') && unit <= UTF16('z') ? static_cast<Utf16Unit>(unit - 0x20) : unit;
}

bool MeasureVariable(const Utf16Unit* block, const Utf16Unit* name, size_t* length)
{
    for (const Utf16Unit* entry = block; *entry != 0; entry += TextLength(entry) + 1) {
        size_t i = 0;
        while (name[i] != 0 && FoldAscii(entry[i]) == FoldAscii(name[i]))
            ++i;
        // The "=" must follow at once: "CLASSPATH2=x" is passed over, while "classpath=a;b" gives
        // 3.
        if (name[i] == 0 && entry[i] == UTF16('=')) {
            *length = TextLength(entry + i + 1);
            return true;
        }
    }
    return false;
}
