// Bounded copies and path joins at every capacity up to 300.
#include <string>

#include "fuzz_input.h"
#include "text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    size_t capacity = data[0] + (data[1] & 0x3F);  // 0 to 318
    FuzzText folder = MakeText(data + 2, size - 2);
    size_t used = 2 + folder.length + 1;
    FuzzText name = used < size ? MakeText(data + used, size - used) : MakeText(data, 0);
    std::string f(folder.bytes.get(), folder.length), n(name.bytes.get(), name.length);

    auto field = MakeField(capacity + 1);  // one byte beyond the field must stay untouched
    field[capacity] = 0x7B;
    bool joined = JoinPath(field.get(), capacity, folder.bytes.get(), name.bytes.get());
    FUZZ_CHECK(field[capacity] == 0x7B);
    FUZZ_CHECK(joined == (f.size() + 1 + n.size() < capacity));
    if (capacity > 0)
        FUZZ_CHECK(std::string(field.get()) == (joined ? f + "\\" + n : std::string()));

    bool copied = CopyText(field.get(), capacity, folder.bytes.get());
    FUZZ_CHECK(field[capacity] == 0x7B);
    FUZZ_CHECK(copied == (f.size() < capacity));
    if (copied) {
        bool appended = AppendText(field.get(), capacity, name.bytes.get());
        FUZZ_CHECK(field[capacity] == 0x7B);
        FUZZ_CHECK(appended == (f.size() + n.size() < capacity));
        FUZZ_CHECK(std::string(field.get()) == (appended ? f + n : f));
    }
    return 0;
}
