// Bounded text operations on fixed fields. A field's capacity always counts
// the terminating NUL. Nothing here is ever cut silently: an operation that
// does not fit reports it and leaves the field as it was before.
#pragma once

#include <stddef.h>

size_t TextLength(const char* text);

// Copies text into field; false (field left empty) when it does not fit.
bool CopyText(char* field, size_t capacity, const char* text);

// Appends text to what field holds; false (field unchanged) when the whole
// result does not fit.
bool AppendText(char* field, size_t capacity, const char* text);

// field = folder + "\" + name; false (field left empty) when it does not fit.
// The separator is added whatever folder ends in, so "C:\x\" gives "C:\x\\name".
bool JoinPath(char* field, size_t capacity, const char* folder, const char* name);
