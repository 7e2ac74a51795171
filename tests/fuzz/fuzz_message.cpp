// The closing message on its 520-byte field.
#include <string>

#include "fuzz_input.h"
#include "message.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const size_t kField = 520;
    const std::string prefix = "To completely remove the Quorvane, you must manually delete the folder:\r\n\r\n";
    FuzzText folder = MakeText(data, size);
    auto field = MakeField(kField);
    ComposeFinalMessage(folder.bytes.get(), field.get(), kField);
    std::string message = field.get();
    std::string expected = prefix + std::string(folder.bytes.get(), folder.length);
    FUZZ_CHECK(message.size() < kField);
    FUZZ_CHECK(message == expected.substr(0, kField - 1));
    return 0;
}
