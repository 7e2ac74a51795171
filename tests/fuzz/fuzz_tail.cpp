// The command-line tail rule, with and without a double-byte code page.
#include "../native/lead_bytes.h"
#include "fuzz_input.h"
#include "tail.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    LeadByteTest leadBytes = (data[0] & 1) ? ShiftJisLeadByte : NoLeadBytes;
    FuzzText line = MakeText(data + 1, size - 1);
    const char* start = line.bytes.get();
    const char* tail = FindCommandLineTail(start, leadBytes);
    FUZZ_CHECK(tail >= start && tail <= start + line.length);
    unsigned char first = static_cast<unsigned char>(*tail);
    FUZZ_CHECK(first == 0 || first > 0x20);
    if (start[0] != '"') {
        // An unquoted name ends at the first blank or control byte; only those are skipped.
        const char* nameEnd = start;
        while (*nameEnd != '\0' && static_cast<unsigned char>(*nameEnd) > 0x20)
            ++nameEnd;
        FUZZ_CHECK(tail >= nameEnd);
        for (const char* p = nameEnd; p < tail; ++p)
            FUZZ_CHECK(static_cast<unsigned char>(*p) >= 0x01 && static_cast<unsigned char>(*p) <= 0x20);
    }
    return 0;
}
