#include "message.h"

#include "text.h"

static const char kClosingPrefix[] =
    "To completely remove the Quorvane, you must manually delete the folder:\r\n\r\n";

void ComposeFinalMessage(const char* folder, char* field, size_t capacity)
{
    if (!CopyText(field, capacity, kClosingPrefix))
        return;
    size_t used = TextLength(field);
    size_t i = 0;
    for (; folder[i] != '\0' && used + i + 1 < capacity; ++i)
        field[used + i] = folder[i];
    field[used + i] = '\0';
}
