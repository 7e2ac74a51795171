// The texts of the remover's boxes: patterns of its string table (texts.rc),
// each language's own, with the product's name and the folder argument put in
// where that language places them.
#pragma once

#include "text.h"

// field = pattern with "{product}" standing for the product's name and
// "{folder}" for the folder argument, which is shown whole and as it stands.
// False (field left empty) when it does not fit.
bool ComposeRemoverText(TableText pattern, const Utf16Unit* folder, Utf16Unit* field, size_t capacity);

// The longest pattern any language's table may hold.
const size_t kLongestPattern = 1024;
// Room for any box's text with any folder argument a command line can carry.
const size_t kBoxTextCapacity = kLongestPattern + kLongestText;
