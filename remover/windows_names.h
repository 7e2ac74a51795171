// Names and forms that Windows gives its own folders, as text: which
// subfolders of a Programs folder are Windows' own, and how a user's stored
// shell-folder value names a folder of that user's profile.
#pragma once

#include "path_text.h"
#include "text.h"

// True when the counted name is one of the subfolders that Windows keeps in
// a Start-menu Programs folder ("Accessories", "System Tools", "Startup"...),
// in any case as fold gives it. Not one of them is ever the product's.
bool IsWindowsProgramsSubfolder(const Utf16Unit* name, size_t length, UnitFold fold);

// The units of an ASCII text before its NUL.
size_t AsciiLength(const char* text);

// True when the counted name is the ASCII name known, unit by unit through
// fold: names kept in 8 bits, half the bytes of wide text.
bool IsSameAsciiName(const Utf16Unit* name, size_t length, const char* known, UnitFold fold);

// Expands "%NAME%" in a value the way it is read left to right: the count
// units of variable (its two "%" included) into field, appended; false when
// it does not fit. A variable that the environment lacks is kept as it stands.
typedef bool (*ExpandVariable)(const Utf16Unit* variable, size_t count, Utf16Unit* field, size_t capacity);

// A user's stored folder value ("%USERPROFILE%\Documents") as that user's
// folder: each "%USERPROFILE%" (in any case, as fold gives it) becomes
// profile, every other "%NAME%" pair goes through expand, and the text
// between is copied. A lone "%" is text. False (field left empty) when the
// result does not fit.
bool ExpandUserFolderValue(const Utf16Unit* stored, const Utf16Unit* profile, UnitFold fold, ExpandVariable expand,
                           Utf16Unit* field, size_t capacity);
