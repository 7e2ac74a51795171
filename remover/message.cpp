/*
 * Joins a fixed prefix and the folder into the caller's buffer; the two public composers differ
 * only in the prefix they hand to one shared helper, which needs both parts to fit.
 */
#include "message.h"

#include "product.h"

static const Utf16Unit kClosingPrefix[] =
    UTF16("To completely remove the " PRODUCT_NAME ", you must manually delete the folder:\r\n\r\n");
static const Utf16Unit kFolderKeptPrefix[] =
    UTF16("The " PRODUCT_NAME " was removed from the list of installed programs. Its folder was not deleted, "
          "because Windows or other programs use it:\r\n\r\n");

static bool ComposeFolderMessage(const Utf16Unit* prefix, const Utf16Unit* folder, Utf16Unit* field,
                                 size_t capacity)
{
    if (CopyText(field, capacity, prefix) && AppendText(field, capacity, folder))
        return true;
    // A folder that does not fit could leave the prefix standing alone; with a capacity of 0 there
    // is no unit to clear.
    if (capacity > 0)
        field[0] = 0;
    return false;
}

bool ComposeFinalMessage(const Utf16Unit* folder, Utf16Unit* field, size_t capacity)
{
    return ComposeFolderMessage(kClosingPrefix, folder, field, capacity);
}

bool ComposeFolderKeptMessage(const Utf16Unit* folder, Utf16Unit* field, size_t capacity)
{
    return ComposeFolderMessage(kFolderKeptPrefix, folder, field, capacity);
}
