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
