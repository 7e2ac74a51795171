// The threat: a Programs subfolder of Windows' own, emptied by the shortcut
// scan, taken for the product's and deleted. These names stay whatever they
// hold. docs/remover-safety.md, "The shortcut scan".
#include "windows_names.h"

// As Windows names them on disk in every language (the shown names are
// translated through desktop.ini, the folders keep these).
// ASCII, each ended by a NUL, compared unit by unit as UTF-16: half the bytes of wide text.
static const char kWindowsProgramsSubfolders[] =
    "Accessibility\0Accessories\0Administrative Tools\0Maintenance\0Startup\0System Tools\0"
    "Windows Accessories\0Windows Administrative Tools\0Windows Ease of Access\0Windows PowerShell\0"
    "Windows System\0Windows Tools\0";

size_t AsciiLength(const char* text)
{
    size_t length = 0;
    while (text[length] != 0)
        ++length;
    return length;
}

bool IsSameAsciiName(const Utf16Unit* name, size_t length, const char* known, UnitFold fold)
{
    size_t i = 0;
    for (; i < length && known[i] != 0; ++i) {
        if (fold(name[i]) != fold(static_cast<unsigned char>(known[i])))
            return false;
    }
    return i == length && known[i] == 0;
}

bool IsWindowsProgramsSubfolder(const Utf16Unit* name, size_t length, UnitFold fold)
{
    for (const char* known = kWindowsProgramsSubfolders; *known != 0; known += AsciiLength(known) + 1) {
        if (IsSameAsciiName(name, length, known, fold))
            return true;
    }
    return false;
}

static const char kProfileVariable[] = "%USERPROFILE%";

bool ExpandUserFolderValue(const Utf16Unit* stored, const Utf16Unit* profile, UnitFold fold, ExpandVariable expand,
                           Utf16Unit* field, size_t capacity)
{
    if (!CopyText(field, capacity, UTF16("")))
        return false;
    const Utf16Unit* cursor = stored;
    bool fits = true;
    while (fits && *cursor != 0) {
        const Utf16Unit* text = cursor;
        while (*cursor != 0 && *cursor != UTF16('%'))
            ++cursor;
        fits = AppendUnits(field, capacity, text, static_cast<size_t>(cursor - text));
        if (!fits || *cursor == 0)
            break;
        const Utf16Unit* close = cursor + 1;
        while (*close != 0 && *close != UTF16('%'))
            ++close;
        if (*close == 0) {
            fits = AppendText(field, capacity, cursor);
            break;
        }
        size_t count = static_cast<size_t>(close + 1 - cursor);
        if (IsSameAsciiName(cursor, count, kProfileVariable, fold))
            fits = AppendText(field, capacity, profile);
        else
            fits = expand(cursor, count, field, capacity);
        cursor = close + 1;
    }
    if (!fits && capacity > 0)
        field[0] = 0;
    return fits;
}
