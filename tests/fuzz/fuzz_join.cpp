// Bounded copies and appends at every capacity up to 318, and listed names.
#include <string>

#include "fuzz_input.h"
#include "path_text.h"
#include "text.h"

// Copies one text from the input into a field, appends a second and compares each outcome with
// std::u16string, then puts both through the name and path checks.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    size_t capacity = data[0] + (data[1] & 0x3F);  // 0 to 318
    FuzzText folder = MakeText(data + 2, size - 2);
    FuzzText name = MakeTextAfter(folder, data + 2, size - 2);
    std::u16string f = folder.Text(), n = name.Text();

    auto field = MakeField(capacity + 1);  // one unit beyond the field must stay untouched
    field[capacity] = 0x7B7B;
    bool copied = CopyText(field.get(), capacity, folder.units.get());
    FUZZ_CHECK(field[capacity] == 0x7B7B);
    FUZZ_CHECK(copied == (f.size() < capacity));
    // At capacity 0 the field is just the marker with no terminator, so reading it as a string
    // would run past the buffer.
    if (capacity > 0)
        FUZZ_CHECK(std::u16string(field.get()) == (copied ? f : u""));
    if (!copied)
        return 0;

    field[f.size()] = 0;
    bool appended = AppendText(field.get(), capacity, name.units.get());
    FUZZ_CHECK(field[capacity] == 0x7B7B);
    // The terminator takes a unit too: 2 + 3 units fit a capacity of 6, not 5.
    FUZZ_CHECK(appended == (f.size() + n.size() < capacity));
    FUZZ_CHECK(std::u16string(field.get()) == (appended ? f + n : f));

    bool joinable = !n.empty() && n != u"." && n != u".." && n.find_first_of(u"\\/") == std::u16string::npos;
    FUZZ_CHECK(IsJoinableName(name.units.get(), n.size()) == joinable);
    // After a folder that already ends in a backslash the added one counts towards the name, so
    // "C:\" and "a" leave two units against one.
    FUZZ_CHECK(IsPathOfEntry((f + u"\\" + n).c_str(), f.c_str(), n.data(), n.size())
               == (f.empty() || f.back() != u'\\'));
    return 0;
}
