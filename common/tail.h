// The command-line tail: what a GUI program receives as its one argument.
#pragma once

// Tells whether a byte is the lead byte of a double-byte character in the
// code page the command line is written in.
typedef bool (*LeadByteTest)(unsigned char byte);

// Returns the tail of a full command line, pointing into line itself.
// A quoted program name runs to the next double quote (a lead byte takes the
// byte after it along) and the closing quote is skipped; an unquoted name runs
// to the first byte 0x01-0x20. Every byte 0x01-0x20 after the name is skipped.
const char* FindCommandLineTail(const char* line, LeadByteTest isLeadByte);
