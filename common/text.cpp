/*
 * Builds NUL-terminated texts in the caller's arrays, without allocating. Copies and numbers pass
 * through AppendText to AppendUnits, which checks the room before it writes. FillPattern writes
 * piece by piece instead, so a late failure has to empty the field.
 */
#include "text.h"

size_t TextLength(const Utf16Unit* text)
{
    size_t length = 0;
    while (text[length] != 0)
        ++length;
    return length;
}

bool IsBlankOrControl(Utf16Unit unit)
{
    return unit >= 0x0001 && unit <= 0x0020;
}

bool CopyText(Utf16Unit* field, size_t capacity, const Utf16Unit* text)
{
    if (capacity == 0)
        return false;
    // Emptied first, so a refused append leaves an empty field.
    field[0] = 0;
    return AppendText(field, capacity, text);
}

bool AppendText(Utf16Unit* field, size_t capacity, const Utf16Unit* text)
{
    return AppendUnits(field, capacity, text, TextLength(text));
}

bool AppendUnits(Utf16Unit* field, size_t capacity, const Utf16Unit* text, size_t count)
{
    size_t used = TextLength(field);
    // Testing used first keeps the subtraction from wrapping. The NUL needs a unit too: with
    // capacity 8 and used 5, two units fit and three do not.
    if (used >= capacity || count >= capacity - used)
        return false;
    for (size_t i = 0; i < count; ++i)
        field[used + i] = text[i];
    field[used + count] = 0;
    return true;
}

bool AppendNumber(Utf16Unit* field, size_t capacity, unsigned long number)
{
    Utf16Unit digits[24];
    size_t count = sizeof digits / sizeof digits[0] - 1;
    digits[count] = 0;
    // Digits fill the array from its end, 407 as 7, 0, 4; testing last gives 0 its one digit.
    do {
        digits[--count] = static_cast<Utf16Unit>(UTF16('0') + number % 10);
        number /= 10;
    } while (number != 0);
    return AppendText(field, capacity, digits + count);
}

// The length of marker when the pattern's units from at begin with it, else 0.
static size_t MarkerAt(TableText pattern, size_t at, const Utf16Unit* marker)
{
    size_t length = TextLength(marker);
    // The pattern has no NUL to stop at, so the units left are checked before comparing.
    if (length == 0 || length > pattern.length - at)
        return 0;
    for (size_t i = 0; i < length; ++i) {
        if (pattern.units[at + i] != marker[i])
            return 0;
    }
    return length;
}

bool FillPattern(TableText pattern, const PatternInsert* inserts, size_t insertCount, Utf16Unit* field, size_t capacity)
{
    if (capacity == 0)
        return false;
    size_t used = 0;
    bool fits = pattern.length > 0;
    for (size_t at = 0; fits && at < pattern.length;) {
        // A unit of the pattern, or the text of the insert whose marker starts here.
        const Utf16Unit* units = pattern.units + at;
        size_t count = 1, taken = 1;
        // A match moves units off the pattern and ends the search: the earlier insert wins.
        for (size_t k = 0; k < insertCount && units == pattern.units + at; ++k) {
            size_t markerLength = MarkerAt(pattern, at, inserts[k].marker);
            if (markerLength > 0) {
                units = inserts[k].text;
                count = TextLength(units);
                taken = markerLength;
            }
        }
        // Keeps used below capacity, leaving room for the NUL.
        fits = count < capacity - used;
        for (size_t i = 0; fits && i < count; ++i)
            field[used++] = units[i];
        at += taken;
    }
    field[fits ? used : 0] = 0;
    return fits;
}
