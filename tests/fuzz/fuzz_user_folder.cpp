// Names Windows gives its own folders. A user's stored folder value (registry
// data, as any program may have written it) expands as a model reading it left
// to right has it, in a field of a size the input picks, the expansion handed
// only whole "%NAME%" pairs of the value. Whether a counted name is one of a
// Programs folder's own subfolders depends on the counted units alone (read
// in a buffer without a terminator), is the same in every ASCII case, and holds
// for no name one unit longer or shorter (none of Windows' names begins another).
#include <memory>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "windows_names.h"

static Utf16Unit UpperAscii(Utf16Unit unit)
{
    return unit >= u'a' && unit <= u'z' ? static_cast<Utf16Unit>(unit - 0x20) : unit;
}

static std::u16string Folded(const std::u16string& text, UnitFold fold)
{
    std::u16string folded;
    for (char16_t unit : text)
        folded += fold(unit);
    return folded;
}

// What the stand-in environment gives a variable: names of an odd length are
// set (to the name in angle brackets), others are kept as they stand.
static std::u16string Expansion(const std::u16string& variable)
{
    std::u16string name = variable.substr(1, variable.size() - 2);
    return name.size() % 2 == 1 ? u"<" + name + u">" : variable;
}

static const Utf16Unit* gStored;
static size_t gStoredLength;

static bool ExpandForTest(const Utf16Unit* variable, size_t count, Utf16Unit* field, size_t capacity)
{
    FUZZ_CHECK(variable >= gStored && count >= 2 && variable + count <= gStored + gStoredLength);
    std::u16string pair(variable, count);
    FUZZ_CHECK(pair.front() == u'%' && pair.back() == u'%' && pair.find(u'%', 1) == count - 1);
    return AppendText(field, capacity, Expansion(pair).c_str());
}

static std::u16string ExpandModel(const std::u16string& stored, const std::u16string& profile, UnitFold fold)
{
    std::u16string expanded;
    for (size_t at = 0; at < stored.size();) {
        size_t open = stored.find(u'%', at);
        size_t close = open == std::u16string::npos ? open : stored.find(u'%', open + 1);
        if (close == std::u16string::npos) {
            expanded += stored.substr(at);
            break;
        }
        std::u16string pair = stored.substr(open, close + 1 - open);
        expanded += stored.substr(at, open - at);
        expanded += Folded(pair, fold) == Folded(u"%USERPROFILE%", fold) ? profile : Expansion(pair);
        at = close + 1;
    }
    return expanded;
}

static bool IsOwnSubfolder(const std::u16string& name, UnitFold fold)
{
    // Exactly the counted units, so that a read past them is caught.
    std::unique_ptr<char16_t[]> counted(new char16_t[name.size()]);
    name.copy(counted.get(), name.size());
    return IsWindowsProgramsSubfolder(counted.get(), name.size(), fold);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const size_t capacity = data[0];
    UnitFold fold = data[1] & 1 ? UpperAscii : SameUnit;
    std::vector<FuzzText> texts = MakeTexts(data + 2, size - 2, 3);
    const FuzzText &stored = texts[0], &profile = texts[1], &name = texts[2];

    gStored = stored.units.get();
    gStoredLength = stored.length;
    auto field = MakeField(capacity + 1);
    field[capacity] = 0x7B7B;
    std::u16string expected = ExpandModel(stored.Text(), profile.Text(), fold);
    bool fits =
        ExpandUserFolderValue(stored.units.get(), profile.units.get(), fold, ExpandForTest, field.get(), capacity);
    FUZZ_CHECK(field[capacity] == 0x7B7B);
    FUZZ_CHECK(fits == (expected.size() < capacity));
    if (capacity > 0)
        FUZZ_CHECK(std::u16string(field.get()) == (fits ? expected : u""));

    // One name known to be Windows' own, so that the checks below never pass
    // by every answer being false.
    FUZZ_CHECK(IsOwnSubfolder(u"sYSTEM tOOLS", UpperAscii) && !IsOwnSubfolder(u"sYSTEM tOOLS", SameUnit));
    std::u16string n = name.Text();
    bool own = IsOwnSubfolder(n, fold);
    FUZZ_CHECK(own == IsOwnSubfolder(Folded(n, fold), fold));
    if (fold == UpperAscii) {
        std::u16string lower = n;
        for (char16_t& unit : lower)
            unit = unit >= u'A' && unit <= u'Z' ? static_cast<char16_t>(unit + 0x20) : unit;
        FUZZ_CHECK(own == IsOwnSubfolder(lower, fold));
    } else if (own) {
        FUZZ_CHECK(IsOwnSubfolder(n, UpperAscii));
    }
    if (own) {
        FUZZ_CHECK(!IsOwnSubfolder(n.substr(0, n.size() - 1), fold));
        FUZZ_CHECK(!IsOwnSubfolder(n + (profile.length > 0 ? profile.units[0] : u' '), fold));
    }
    return 0;
}
