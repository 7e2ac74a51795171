// The remover's last messages on fields of a size the input picks.
#include <string>

#include "fuzz_input.h"
#include "message.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    // One byte doubled reaches past the longer prefix, so both the fitting and the refused outcome
    // can occur.
    const size_t capacity = data[0] * 2;  // 0 to 510 units
    FuzzText folder = MakeText(data + 1, size - 1);
    // Both composers share one signature and one contract, so the loop below holds them to the
    // same checks.
    struct {
        bool (*compose)(const char16_t*, char16_t*, size_t);
        std::u16string prefix;
    } messages[] = {
        {ComposeFinalMessage, u"To completely remove the Quorvane, you must manually delete the folder:\r\n\r\n"},
        {ComposeFolderKeptMessage, u"The Quorvane was removed from the list of installed programs. Its folder was "
                                   u"not deleted, because Windows or other programs use it:\r\n\r\n"},
    };
    for (const auto& m : messages) {
        auto field = MakeField(capacity + 1);
        field[capacity] = 0x7B7B;
        bool fits = m.compose(folder.units.get(), field.get(), capacity);
        std::u16string expected = m.prefix + folder.Text();
        FUZZ_CHECK(field[capacity] == 0x7B7B);
        // The terminator needs a unit too, so a text of exactly capacity units is refused.
        FUZZ_CHECK(fits == (expected.size() < capacity));
        // With zero units there is nothing to read back.
        if (capacity > 0)
            FUZZ_CHECK(std::u16string(field.get()) == (fits ? expected : u""));
    }
    return 0;
}
