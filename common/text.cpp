/*
 * CopyText, AppendText and AppendNumber all end in AppendUnits, which checks the room before it
 * writes. The field must already hold a terminated text, since its end is found by scanning.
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
    // Subtracting avoids a sum that could wrap. With capacity 10 and 6 units used, 3 more fit and
    // 4 do not: the NUL needs one.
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
    // Digits fill the buffer backwards; testing after the first pass makes 0 yield "0".
    do {
        digits[--count] = static_cast<Utf16Unit>(UTF16('0') + number % 10);
        number /= 10;
    } while (number != 0);
    return AppendText(field, capacity, digits + count);
}
