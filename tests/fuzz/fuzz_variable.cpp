// The length of a variable measured in an environment block: the block is
// read in a buffer of exactly its size, and the answer agrees with a model
// that takes the block's entries one by one and compares names with ASCII
// case ignored, the first entry of the name winning.
#include <memory>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "launch.h"

static std::u16string UpperAscii(std::u16string text)
{
    for (char16_t& unit : text)
        unit = unit >= u'a' && unit <= u'z' ? static_cast<char16_t>(unit - 0x20) : unit;
    return text;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzText name = MakeText(data, size);
    // The rest of the input is the block's units, its entries ended by zero
    // units; two more zero units end the block.
    size_t rest = name.bytesUsed < size ? (size - name.bytesUsed) / 2 : 0;
    std::unique_ptr<char16_t[]> block(new char16_t[rest + 2]);
    for (size_t i = 0; i < rest; ++i)
        block[i] = static_cast<char16_t>(data[name.bytesUsed + 2 * i] | (data[name.bytesUsed + 2 * i + 1] << 8));
    block[rest] = block[rest + 1] = 0;

    bool set = false;
    size_t expected = 0;
    std::u16string wanted = UpperAscii(name.Text()) + u"=";
    for (size_t at = 0; block[at] != 0;) {
        std::u16string entry(block.get() + at);
        if (UpperAscii(entry.substr(0, wanted.size())) == wanted) {
            set = true;
            expected = entry.size() - wanted.size();
            break;
        }
        at += entry.size() + 1;
    }

    size_t length = 0x5A5A;
    bool found = MeasureVariable(block.get(), name.units.get(), &length);
    FUZZ_CHECK(found == set);
    FUZZ_CHECK(length == (found ? expected : 0x5A5A));
    return 0;
}
