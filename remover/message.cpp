#include "message.h"

#include "product.h"

bool ComposeRemoverText(TableText pattern, const Utf16Unit* folder, Utf16Unit* field, size_t capacity)
{
    const PatternInsert inserts[] = {
        {UTF16("{product}"), kProductName},
        {UTF16("{folder}"), folder},
    };
    return FillPattern(pattern, inserts, sizeof inserts / sizeof inserts[0], field, capacity);
}
