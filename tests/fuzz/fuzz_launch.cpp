// The split at the first "~" and the class path composition, on 260-byte fields.
#include <string>

#include "fuzz_input.h"
#include "launch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const size_t kField = 260;
    FuzzText argument = MakeText(data, size);
    std::string whole(argument.bytes.get(), argument.length);
    size_t used = argument.length + 1;
    FuzzText previousText = used < size ? MakeText(data + used, size - used) : MakeText(data, 0);
    std::string previous(previousText.bytes.get(), previousText.length);

    auto entries = MakeField(kField);
    auto command = MakeField(kField);
    command[0] = '\0';
    SplitResult result = SplitLaunchArgument(argument.bytes.get(), entries.get(), kField, command.get(), kField);
    size_t tilde = whole.find('~');
    switch (result) {
    case SPLIT_AT_SEPARATOR:
        FUZZ_CHECK(tilde != std::string::npos);
        FUZZ_CHECK(std::string(entries.get()) + "~" + command.get() == whole);
        break;
    case SPLIT_NO_SEPARATOR:
        FUZZ_CHECK(tilde == std::string::npos && entries.get() == whole && command[0] == '\0');
        break;
    case SPLIT_TOO_LONG:
        FUZZ_CHECK(entries[0] == '\0' && command[0] == '\0');
        FUZZ_CHECK(tilde == std::string::npos ? whole.size() >= kField
                                              : tilde >= kField || whole.size() - tilde - 1 >= kField);
        return 0;
    }

    std::string before = entries.get();
    bool fits = ComposeClassPath(entries.get(), kField, previousText.bytes.get());
    FUZZ_CHECK(fits == (before.size() + 1 + previous.size() < kField));
    FUZZ_CHECK(std::string(entries.get()) == (fits ? before + ";" + previous : before));
    return 0;
}
