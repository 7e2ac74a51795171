// Bounded text operations on fixed fields of UTF-16 units. A field's capacity
// always counts the terminating NUL. Nothing here is ever cut silently: an
// operation that does not fit reports it and leaves the field as it was.
#pragma once

#include <stddef.h>

// One UTF-16 unit: the platform's WCHAR on Windows, char16_t where wchar_t is
// wider, so that the same code is built and tested on the host.
// UTF16 expands the macros in its text first, so that a literal joined with
// a named one ("Remove the " PRODUCT_NAME) becomes one text.
#ifdef _WIN32
typedef wchar_t Utf16Unit;
#define UTF16_LITERAL(text) L##text
#else
typedef char16_t Utf16Unit;
#define UTF16_LITERAL(text) u##text
#endif
#define UTF16(text) UTF16_LITERAL(text)

// The largest text the platform takes in a variable, a command line or a path:
// 32,767 units including the terminator.
const size_t kLongestText = 32767;

size_t TextLength(const Utf16Unit* text);

// Blank or control, as the start-up rule counts them: 0x0001-0x0020.
bool IsBlankOrControl(Utf16Unit unit);

// Copies text into field; false (field left empty) when it does not fit.
bool CopyText(Utf16Unit* field, size_t capacity, const Utf16Unit* text);

// Appends text to what field holds; false (field unchanged) when the whole
// result does not fit.
bool AppendText(Utf16Unit* field, size_t capacity, const Utf16Unit* text);

// Appends the first count units of text; false (field unchanged) when they do not fit.
bool AppendUnits(Utf16Unit* field, size_t capacity, const Utf16Unit* text, size_t count);

// Appends the decimal digits of number; false (field unchanged) when they do not fit.
bool AppendNumber(Utf16Unit* field, size_t capacity, unsigned long number);

// A text of a program's string table, as LoadStringW points to it: its units,
// not ended by a NUL.
struct TableText {
    const Utf16Unit* units;
    size_t length;
};

// One insert of a pattern: each occurrence of marker ("{folder}") stands for text.
struct PatternInsert {
    const Utf16Unit* marker;
    const Utf16Unit* text;
};

// field = pattern with each marker of inserts replaced by its text, so that a
// translation puts an insert where its grammar wants it. Only the pattern is
// scanned: an inserted text is copied as it stands, its "%" and its markers
// too. False (field left empty) for an empty pattern or a result that does not fit.
bool FillPattern(TableText pattern, const PatternInsert* inserts, size_t insertCount, Utf16Unit* field,
                 size_t capacity);
