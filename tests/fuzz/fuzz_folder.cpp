// The install-folder check: never reads past the text, and only ever
// accepts a folder below a drive or share root.
#include <string>

#include "../native/lead_bytes.h"
#include "folder.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzText path = MakeText(data, size);
    std::string p(path.bytes.get(), path.length);
    for (LeadByteTest leadBytes : {NoLeadBytes, ShiftJisLeadByte}) {
        if (!IsPathBelowRoot(path.bytes.get(), leadBytes))
            continue;
        bool drive = p.size() >= 4 && p[1] == ':' && p[2] == '\\' && p[3] != '\\';
        bool share = p.size() >= 7 && p.compare(0, 2, "\\\\") == 0 && p.compare(0, 4, "\\\\?\\") != 0
            && p.compare(0, 4, "\\\\.\\") != 0 && p.find('\\', 3) != std::string::npos;
        FUZZ_CHECK(drive || share);
    }
    return 0;
}
