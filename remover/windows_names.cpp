/*
 * Works on names and paths as text and makes no system call itself: case folding and the expansion
 * of other variables come in as functions from the caller. One comparison serves both uses,
 * matching a name against the table and spotting the profile variable in a stored value. The
 * expanded value is built by appending piece after piece, and a piece that does not fit ends the
 * work.
 */
#include "windows_names.h"

// As Windows names them on disk in every language (the shown names are
// translated through desktop.ini, the folders keep these).
static const Utf16Unit* const kWindowsProgramsSubfolders[] = {
    UTF16("Accessibility"),
    UTF16("Accessories"),
    UTF16("Administrative Tools"),
    UTF16("Maintenance"),
    UTF16("Startup"),
    UTF16("System Tools"),
    UTF16("Windows Accessories"),
    UTF16("Windows Administrative Tools"),
    UTF16("Windows Ease of Access"),
    UTF16("Windows PowerShell"),
    UTF16("Windows System"),
    UTF16("Windows Tools"),
};

static bool IsSameName(const Utf16Unit* name, size_t length, const Utf16Unit* known, UnitFold fold)
{
    size_t i = 0;
    for (; i < length && known[i] != 0; ++i) {
        if (fold(name[i]) != fold(known[i]))
            return false;
    }
    // Both must end together: "Start" stops at 5 with "up" still left in "Startup", and "Startup2"
    // has a unit left after 7.
    return i == length && known[i] == 0;
}

bool IsWindowsProgramsSubfolder(const Utf16Unit* name, size_t length, UnitFold fold)
{
    for (const Utf16Unit* known : kWindowsProgramsSubfolders) {
        if (IsSameName(name, length, known, fold))
            return true;
    }
    return false;
}

static const Utf16Unit kProfileVariable[] = UTF16("%USERPROFILE%");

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
        // Both "%" are counted, so "%USERPROFILE%" gives 13, and kProfileVariable carries its
        // signs too.
        size_t count = static_cast<size_t>(close + 1 - cursor);
        if (IsSameName(cursor, count, kProfileVariable, fold))
            fits = AppendText(field, capacity, profile);
        else
            fits = expand(cursor, count, field, capacity);
        // Going on after the closing "%" keeps it from opening another pair: in "%A%B%" the pair
        // is "%A%", then "B" and a lone "%" are text.
        cursor = close + 1;
    }
    if (!fits && capacity > 0)
        field[0] = 0;
    return fits;
}
