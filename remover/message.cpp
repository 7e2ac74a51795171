// The threat: a closing message that names another folder than the one
// checked, or is cut, so that the user deletes by hand what should stay.
// The folder is put in whole or no box is shown. docs/remover-safety.md,
// "Folders that are refused".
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
