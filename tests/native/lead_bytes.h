// Lead-byte tests for the host, standing in for IsDBCSLeadByte.
#pragma once

inline bool NoLeadBytes(unsigned char)
{
    return false;
}

// Code page 932 (Shift JIS).
inline bool ShiftJisLeadByte(unsigned char byte)
{
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}
