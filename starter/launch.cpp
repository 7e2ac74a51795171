#include "launch.h"

#include "product.h"

static const Utf16Unit kSeparator = UTF16('~');
static const Utf16Unit kFailurePrefix[] = UTF16(PRODUCT_NAME " could not start this program:\r\n\r\n");
static const Utf16Unit kBlankLine[] = UTF16("\r\n\r\n");
static const Utf16Unit kErrorPrefix[] = UTF16("Error ");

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

bool ComposeStartFailure(const Utf16Unit* command, const Utf16Unit* reason, unsigned long error,
                         Utf16Unit* field, size_t capacity)
{
    size_t reasonLength = TextLength(reason);
    while (reasonLength > 0 && IsLineBreak(reason[reasonLength - 1]))
        --reasonLength;

    bool fits = CopyText(field, capacity, kFailurePrefix) && AppendText(field, capacity, command)
        && AppendText(field, capacity, kBlankLine);
    if (fits && reasonLength == 0)
        fits = AppendText(field, capacity, kErrorPrefix) && AppendNumber(field, capacity, error);
    else if (fits)
        fits = AppendUnits(field, capacity, reason, reasonLength);
    if (!fits && capacity > 0)
        field[0] = 0;
    return fits;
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
        if (name[i] == 0 && entry[i] == UTF16('=')) {
            *length = TextLength(entry + i + 1);
            return true;
        }
    }
    return false;
}
