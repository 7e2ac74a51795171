// The install-folder checks: what is walked is always a plain folder below a
// root, the extended-length form names the same path, the split into parent
// and name gives the path back, and the comparison agrees with a
// component-by-component model; the quoted and silent forms of the argument
// agree with models of their own.
#include <string>
#include <vector>

#include "argument.h"
#include "fuzz_input.h"
#include "path_text.h"

static bool IsSeparator(char16_t unit)
{
    return unit == u'\\' || unit == u'/';
}

static char16_t Fold(char16_t unit)
{
    return unit >= u'a' && unit <= u'z' ? static_cast<char16_t>(unit - 0x20) : unit;
}

static std::vector<std::u16string> Components(const std::u16string& path)
{
    std::vector<std::u16string> parts(1);
    for (char16_t unit : path) {
        if (IsSeparator(unit))
            parts.emplace_back();
        else
            parts.back() += Fold(unit);
    }
    while (parts.size() > 1 && parts.back().empty())
        parts.pop_back();
    return parts;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzText first = MakeText(data, size);
    FuzzText second = MakeTextAfter(first, data, size);
    std::u16string p = first.Text();

    if (ClassifyFolderPath(first.units.get()) == FOLDER_BELOW_ROOT) {
        bool drive = p.size() >= 4 && p[1] == u':' && IsSeparator(p[2]) && p[0] < 0x80;
        bool share = p.size() >= 5 && IsSeparator(p[0]) && IsSeparator(p[1]);
        FUZZ_CHECK(drive || share);
        std::vector<std::u16string> parts = Components(p);
        bool named = false;
        for (size_t i = drive ? 1 : 4; i < parts.size(); ++i) {
            const std::u16string& part = parts[i];
            named = named || !part.empty();
            FUZZ_CHECK(part != u"." && part != u"..");
            FUZZ_CHECK(part.empty() || (part.back() != u'.' && part.back() != u' '));
        }
        FUZZ_CHECK(named);
    }

    const size_t capacity = 300;
    auto field = MakeField(capacity + 1);
    field[capacity] = 0x7B7B;
    if (MakeExtendedLengthPath(first.units.get(), field.get(), capacity)) {
        std::u16string extended = field.get();
        FUZZ_CHECK(extended.compare(0, 4, u"\\\\?\\") == 0);
        FUZZ_CHECK(extended.size() <= 7 || extended.back() != u'\\');
        // The same path with its trailing separators dropped (a root's own kept),
        // behind the prefix of its form.
        bool isExtended = p.compare(0, 4, u"\\\\?\\") == 0;
        bool isDrive = !isExtended && p.size() >= 3 && p[1] == u':' && p[2] == u'\\';
        size_t keep = isExtended ? 7 : isDrive ? 3 : 0;
        std::u16string stripped = p;
        while (stripped.size() > keep && IsSeparator(stripped.back()))
            stripped.pop_back();
        std::u16string expected = isExtended ? stripped
            : isDrive                        ? u"\\\\?\\" + stripped
                                             : u"\\\\?\\UNC\\" + stripped.substr(2);
        FUZZ_CHECK(extended == expected);
        auto plain = MakeField(capacity + 1);
        FUZZ_CHECK(MakePlainPath(field.get(), plain.get(), capacity + 1));
        if (!isExtended)
            FUZZ_CHECK(std::u16string(plain.get()) == stripped);
    }
    FUZZ_CHECK(field[capacity] == 0x7B7B);

    // Parent and name: the path's start and its last component, with one
    // separator between them unless the parent ends in one (a root's).
    auto parent = MakeField(capacity + 1);
    parent[capacity] = 0x7B7B;
    const char16_t* name = nullptr;
    if (SplitLastComponent(first.units.get(), parent.get(), capacity, &name)) {
        std::u16string parentText = parent.get(), nameText = name;
        FUZZ_CHECK(!nameText.empty() && nameText.find_first_of(u"\\/") == std::u16string::npos);
        FUZZ_CHECK(!parentText.empty());
        FUZZ_CHECK(parentText.size() + nameText.size() <= p.size() && p.compare(0, parentText.size(), parentText) == 0);
        std::u16string between = p.substr(parentText.size(), p.size() - parentText.size() - nameText.size());
        FUZZ_CHECK(between.empty() ? IsSeparator(parentText.back()) : between.size() == 1 && IsSeparator(between[0]));
        FUZZ_CHECK(name == first.units.get() + (p.size() - nameText.size()));
    }
    FUZZ_CHECK(parent[capacity] == 0x7B7B);

    // Same or above: with trailing separators set aside and case folded, the
    // first is the second or a prefix of it that ends where a component does.
    std::u16string folder = p, path = second.Text();
    while (!folder.empty() && IsSeparator(folder.back()))
        folder.pop_back();
    while (!path.empty() && IsSeparator(path.back()))
        path.pop_back();
    for (char16_t& unit : folder)
        unit = Fold(unit);
    for (char16_t& unit : path)
        unit = Fold(unit);
    bool model = !folder.empty() && folder.size() <= path.size() && path.compare(0, folder.size(), folder) == 0
        && (folder.size() == path.size() || IsSeparator(path[folder.size()]));
    FUZZ_CHECK(IsSameOrAncestorFolder(first.units.get(), second.units.get(), Fold) == model);
    // One pair of quotes around the whole argument and none inside: the units
    // between them, in a field of any size that holds them; else nothing.
    size_t unquoteCapacity = second.length % 64;
    auto unquoted = MakeField(unquoteCapacity + 1);
    unquoted[unquoteCapacity] = 0x7B7B;
    bool pair = p.size() >= 2 && p.front() == u'"' && p.back() == u'"' && p.find(u'"', 1) == p.size() - 1;
    bool fits = pair && p.size() - 2 < unquoteCapacity;
    FUZZ_CHECK(UnquoteFolderArgument(first.units.get(), unquoted.get(), unquoteCapacity) == fits);
    if (unquoteCapacity > 0)
        FUZZ_CHECK(std::u16string(unquoted.get()) == (fits ? p.substr(1, p.size() - 2) : u""));
    FUZZ_CHECK(unquoted[unquoteCapacity] == 0x7B7B);

    // "/S" or "/s" and nothing but blanks, or the switch, one blank and the rest; else the whole argument.
    bool silent = false;
    const char16_t* rest = SplitSilentSwitch(first.units.get(), &silent);
    bool isSwitch = p.compare(0, 2, u"/S") == 0 || p.compare(0, 2, u"/s") == 0;
    bool onlyBlanks = isSwitch;
    for (size_t i = 2; onlyBlanks && i < p.size(); ++i)
        onlyBlanks = p[i] >= 1 && p[i] <= 0x20;
    bool withFolder = isSwitch && !onlyBlanks && p.size() > 2 && p[2] == u' ';
    FUZZ_CHECK(silent == (onlyBlanks || withFolder));
    FUZZ_CHECK(std::u16string(rest) == (onlyBlanks ? u"" : withFolder ? p.substr(3) : p));
    return 0;
}
