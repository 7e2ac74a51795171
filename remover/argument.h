// The remover's command-line argument: the silent switch that deployment
// tools give, and the folder, which installers quote out of habit.
#pragma once

#include "text.h"

// The silent form that deployment tools run, "/S" or "/s" + one blank +
// folder (no absolute folder begins with "/"): the folder part, and *silent
// true. The switch followed by nothing but blanks gives an empty folder,
// silent too. Any other argument (no blank after the switch, a longer word)
// is given back whole, with *silent false.
const Utf16Unit* SplitSilentSwitch(const Utf16Unit* argument, bool* silent);

// The folder inside one pair of double quotes that wraps the whole argument
// ("C:\Program Files\<product>", as installers quote every path out of habit):
// no Windows path holds a quote, so the pair can mean nothing else. field =
// the units between the two quotes, which may be none. False (field left
// empty) for any other argument, which is taken as it stands: no quote at
// either end, a lone quote, or another quote inside.
bool UnquoteFolderArgument(const Utf16Unit* argument, Utf16Unit* field, size_t capacity);
