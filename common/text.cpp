#include "text.h"

size_t TextLength(const char* text)
{
    size_t length = 0;
    while (text[length] != '\0')
        ++length;
    return length;
}

static void CopyBytes(char* destination, const char* source, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        destination[i] = source[i];
}

bool CopyText(char* field, size_t capacity, const char* text)
{
    if (capacity == 0)
        return false;
    field[0] = '\0';
    return AppendText(field, capacity, text);
}

bool AppendText(char* field, size_t capacity, const char* text)
{
    size_t used = TextLength(field);
    size_t added = TextLength(text);
    if (used >= capacity || added >= capacity - used)
        return false;
    CopyBytes(field + used, text, added);
    field[used + added] = '\0';
    return true;
}

bool JoinPath(char* field, size_t capacity, const char* folder, const char* name)
{
    if (CopyText(field, capacity, folder) && AppendText(field, capacity, "\\")
        && AppendText(field, capacity, name))
        return true;
    if (capacity > 0)
        field[0] = '\0';
    return false;
}
