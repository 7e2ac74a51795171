// The lead-byte test of the system's ANSI code page, for the text rules that
// must not split a double-byte character.
#pragma once

bool IsAnsiLeadByte(unsigned char byte);
