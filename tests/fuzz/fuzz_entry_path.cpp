// Whether a path is a folder's path, one "\" and a counted name compared
// through a fold: agrees with a model on whole strings, reads the name only as
// far as it is counted (a buffer without a terminator), and with the identity
// fold is the plain comparison; and the listing's dot names and the device
// namespace's path prefixes. The input builds the path from the folder and
// the name as often as not, so that the answer is not always no.
#include <memory>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "path_text.h"

static Utf16Unit UpperAscii(Utf16Unit unit)
{
    return unit >= u'a' && unit <= u'z' ? static_cast<Utf16Unit>(unit - 0x20) : unit;
}

static Utf16Unit SwapAsciiCase(Utf16Unit unit)
{
    bool letter = (unit | 0x20) >= u'a' && (unit | 0x20) <= u'z';
    return letter ? static_cast<Utf16Unit>(unit ^ 0x20) : unit;
}

static bool Model(const std::u16string& entry, const std::u16string& folder, const std::u16string& name, UnitFold fold)
{
    if (entry.compare(0, folder.size(), folder) != 0)
        return false;
    size_t at = folder.size();
    if (folder.empty() || folder.back() != u'\\') {
        if (at >= entry.size() || entry[at] != u'\\')
            return false;
        ++at;
    }
    if (entry.size() - at != name.size())
        return false;
    for (size_t i = 0; i < name.size(); ++i) {
        if (fold(entry[at + i]) != fold(name[i]))
            return false;
    }
    return true;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t mode = data[0];
    std::vector<FuzzText> texts = MakeTexts(data + 1, size - 1, 3);
    std::u16string folder = texts[0].Text(), name = texts[1].Text(), other = texts[2].Text();
    UnitFold fold = mode & 2 ? UpperAscii : SameUnit;

    std::u16string entry = other;
    if (mode & 1) {
        // The folder, its separator (unless it ends in one, or the input drops
        // it), and the name with its ASCII case swapped or not, then maybe more.
        entry = folder;
        if ((folder.empty() || folder.back() != u'\\') && !(mode & 4))
            entry += u'\\';
        for (char16_t unit : name)
            entry += mode & 8 ? SwapAsciiCase(unit) : unit;
        if (mode & 16)
            entry += other;
    }

    std::unique_ptr<char16_t[]> counted(new char16_t[name.size()]);
    name.copy(counted.get(), name.size());
    bool matches = IsPathOfNamedEntry(entry.c_str(), folder.c_str(), counted.get(), name.size(), fold);
    FUZZ_CHECK(matches == Model(entry, folder, name, fold));
    FUZZ_CHECK(IsPathOfEntry(entry.c_str(), folder.c_str(), counted.get(), name.size())
               == Model(entry, folder, name, SameUnit));

    // The listing's own names, counted; the device namespace's two prefixes.
    FUZZ_CHECK(IsDotName(counted.get(), name.size()) == (name == u"." || name == u".."));
    bool device = entry.size() >= 4 && (entry[2] == u'?' || entry[2] == u'.');
    for (size_t i : {0, 1, 3})
        device = device && (entry[i] == u'\\' || entry[i] == u'/');
    FUZZ_CHECK(IsDevicePath(entry.c_str()) == device);
    return 0;
}
