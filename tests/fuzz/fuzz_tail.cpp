// The command-line tail rule on UTF-16 lines.
#include "fuzz_input.h"
#include "tail.h"

static bool IsBlank(char16_t unit)
{
    return unit >= 0x0001 && unit <= 0x0020;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzText line = MakeText(data, size);
    const char16_t* start = line.units.get();
    const char16_t* tail = FindCommandLineTail(start);
    FUZZ_CHECK(tail >= start && tail <= start + line.length);
    FUZZ_CHECK(*tail == 0 || !IsBlank(*tail));
    const char16_t* nameEnd = start;
    if (start[0] == u'"') {
        // The quoted name runs to the next quote, which is skipped too.
        ++nameEnd;
        while (*nameEnd != 0 && *nameEnd != u'"')
            ++nameEnd;
        if (*nameEnd == u'"')
            ++nameEnd;
    } else {
        while (*nameEnd != 0 && !IsBlank(*nameEnd))
            ++nameEnd;
    }
    FUZZ_CHECK(tail >= nameEnd);
    for (const char16_t* p = nameEnd; p < tail; ++p)
        FUZZ_CHECK(IsBlank(*p));
    return 0;
}
