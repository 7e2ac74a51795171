// The command-line tail: what a GUI program receives as its one argument.
#pragma once

#include "text.h"

// Returns the tail of a full command line, pointing into line itself.
// A quoted program name runs to the next double quote and the closing quote
// is skipped; an unquoted name runs to the first unit 0x0001-0x0020. Every
// unit 0x0001-0x0020 after the name is skipped. In UTF-16 no unit of another
// character can be a quote or a blank, so no character is ever cut.
const Utf16Unit* FindCommandLineTail(const Utf16Unit* line);
