// The remover's box texts: a pattern and a folder from the input, on fields of
// a size the input picks, against a model of the marker rule.
#include <algorithm>
#include <memory>
#include <string>

#include "fuzz_input.h"
#include "message.h"
#include "product.h"

namespace {

bool StartsWith(const std::u16string& text, size_t at, const std::u16string& marker)
{
    return text.compare(at, marker.size(), marker) == 0;
}

// Each marker of the pattern replaced, left to right; inserted text never scanned.
std::u16string Model(const std::u16string& pattern, const std::u16string& folder)
{
    std::u16string filled;
    for (size_t at = 0; at < pattern.size();) {
        if (StartsWith(pattern, at, u"{product}")) {
            filled += kProductName;
            at += 9;
        } else if (StartsWith(pattern, at, u"{folder}")) {
            filled += folder;
            at += 8;
        } else {
            filled += pattern[at++];
        }
    }
    return filled;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const size_t capacity = data[0] * 2;  // 0 to 510 units
    FuzzText pattern = MakeText(data + 1, size - 1);
    FuzzText folder = MakeTextAfter(pattern, data + 1, size - 1);
    // As the string table holds it: no terminator, so a read past its end is caught.
    std::unique_ptr<char16_t[]> units(new char16_t[pattern.length]);
    std::copy(pattern.units.get(), pattern.units.get() + pattern.length, units.get());
    auto field = MakeField(capacity + 1);
    field[capacity] = 0x7B7B;
    bool fits = ComposeRemoverText({units.get(), pattern.length}, folder.units.get(), field.get(), capacity);
    std::u16string expected = Model(pattern.Text(), folder.Text());
    FUZZ_CHECK(field[capacity] == 0x7B7B);
    FUZZ_CHECK(fits == (pattern.length > 0 && expected.size() < capacity));
    if (capacity > 0)
        FUZZ_CHECK(std::u16string(field.get()) == (fits ? expected : u""));
    return 0;
}
