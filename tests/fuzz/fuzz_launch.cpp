// The split at the first "~", the class path composition and the start
// failure text, on fields of a size the input picks.
#include <string>

#include "fuzz_input.h"
#include "launch.h"
#include "product.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const size_t field = 1 + data[0] + (data[1] & 0x1F);  // 1 to 287 units
    data += 2;
    size -= 2;
    FuzzText argument = MakeText(data, size);
    FuzzText previousText = MakeTextAfter(argument, data, size);
    std::u16string whole = argument.Text(), previous = previousText.Text();

    auto entries = MakeField(field + 1);
    auto command = MakeField(field + 1);
    entries[field] = command[field] = 0x7B7B;  // one unit beyond each field must stay untouched
    command[0] = 0;
    SplitResult result = SplitLaunchArgument(argument.units.get(), entries.get(), field, command.get(), field);
    FUZZ_CHECK(entries[field] == 0x7B7B && command[field] == 0x7B7B);
    size_t tilde = whole.find(u'~');
    switch (result) {
    case SPLIT_AT_SEPARATOR:
        FUZZ_CHECK(tilde != std::u16string::npos);
        FUZZ_CHECK(std::u16string(entries.get()) + u"~" + command.get() == whole);
        break;
    case SPLIT_NO_SEPARATOR:
        FUZZ_CHECK(tilde == std::u16string::npos && entries.get() == whole && command[0] == 0);
        break;
    case SPLIT_TOO_LONG:
        FUZZ_CHECK(entries[0] == 0 && command[0] == 0);
        FUZZ_CHECK(tilde == std::u16string::npos ? whole.size() >= field
                                                 : tilde >= field || whole.size() - tilde - 1 >= field);
        return 0;
    }

    std::u16string before = entries.get();
    bool fits = ComposeClassPath(entries.get(), field, previousText.units.get());
    FUZZ_CHECK(entries[field] == 0x7B7B);
    FUZZ_CHECK(fits == (before.size() + 1 + previous.size() < field));
    FUZZ_CHECK(std::u16string(entries.get()) == (fits ? before + u";" + previous : before));

    // The failure text: the command as given, then the reason without trailing line breaks.
    std::u16string reason = previous;
    while (!reason.empty() && (reason.back() == u'\r' || reason.back() == u'\n'))
        reason.pop_back();
    std::u16string expected = u"" PRODUCT_NAME " could not start this program:\r\n\r\n" + whole + u"\r\n\r\n"
        + (reason.empty() ? u"Error 42" : reason);
    size_t capacity = field * 2;
    auto message = MakeField(capacity + 1);
    message[capacity] = 0x7B7B;
    const std::u16string pattern = reason.empty()
        ? u"{product} could not start this program:\r\n\r\n{command}\r\n\r\nError {number}"
        : u"{product} could not start this program:\r\n\r\n{command}\r\n\r\n{reason}";
    TrimReason(previousText.units.get());
    FUZZ_CHECK(previousText.units.get() == reason);
    // As the starter does: the error's number in the reason's place when Windows has none.
    const char16_t* shown = reason.empty() ? u"42" : previousText.units.get();
    bool composed =
        ComposeStarterText({pattern.data(), pattern.size()}, argument.units.get(), shown, message.get(), capacity);
    FUZZ_CHECK(message[capacity] == 0x7B7B);
    FUZZ_CHECK(composed == (expected.size() < capacity));
    FUZZ_CHECK(std::u16string(message.get()) == (composed ? expected : u""));
    return 0;
}
