// The setup's reading of its command line and its version order: the line
// agrees with a model of NSIS's word rule (each word an option it takes, or
// the line invalid), and nothing after a /D= changes what was read before it; versions agree with a model that compares
// numbers as digit strings and order like numbers do (each way round, and from one pair to the next).
#include <algorithm>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "setup_line.h"

struct ModelLine {
    bool folderGiven = false;
    size_t folderAt = 0;
    bool allowDowngrade = false;
    bool silent = false;
    bool invalid = false;
};

static bool EqualsIgnoringAsciiCase(const std::u16string& word, const std::u16string& lower)
{
    if (word.size() != lower.size())
        return false;
    for (size_t i = 0; i < lower.size(); ++i) {
        char16_t unit = word[i] >= u'A' && word[i] <= u'Z' ? static_cast<char16_t>(word[i] + 0x20) : word[i];
        if (unit != lower[i])
            return false;
    }
    return true;
}

// Past the word at "at", as NSIS cuts words: up to a blank, or from a quote
// to past the next one.
static size_t PastWord(const std::u16string& line, size_t at)
{
    bool quoted = at < line.size() && line[at] == u'"';
    size_t end = line.find(quoted ? u'"' : u' ', quoted ? at + 1 : at);
    return end == std::u16string::npos ? line.size() : quoted ? end + 1 : end;
}

// A word as it is compared: inside its quotes, the closing one (or a last
// quote of a word of two units or more) left out.
static std::u16string Inner(const std::u16string& word)
{
    std::u16string inner = word.size() > 0 && word[0] == u'"' ? word.substr(1) : word;
    if (word.size() >= 2 && word.back() == u'"' && !inner.empty())
        inner.pop_back();
    return inner;
}

// The program's name, then the options, blanks between them skipped; every
// word that is no option makes the line invalid, and so does a switch
// written after an unquoted /D=.
static ModelLine ReadModel(const std::u16string& line)
{
    ModelLine read;
    for (size_t at = PastWord(line, 0); at < line.size(); at = PastWord(line, at)) {
        at = line.find_first_not_of(u' ', at);
        if (at == std::u16string::npos)
            break;
        if (line.compare(at, 3, u"/D=") == 0 || line.compare(at, 4, u"\"/D=") == 0) {
            read.folderGiven = true;
            read.folderAt = line[at] == u'"' ? at : at + 3;
            if (line[at] != u'"' && line.find(u" /", at + 3) != std::u16string::npos)
                read.invalid = true;
            return read;
        }
        std::u16string word = Inner(line.substr(at, PastWord(line, at) - at));
        if (EqualsIgnoringAsciiCase(word, u"/allowdowngrade"))
            read.allowDowngrade = true;
        else if (EqualsIgnoringAsciiCase(word, u"/s"))
            read.silent = true;
        else
            read.invalid = true;
    }
    return read;
}

// A version's numbers as digit strings without leading zeros, cut to nine
// digits (from there the reading keeps the number it has: no overflow);
// anything but numbers and dots reads as the single number 0.
static std::vector<std::u16string> Numbers(const std::u16string& version)
{
    std::vector<std::u16string> numbers(1);
    for (char16_t unit : version) {
        if (unit == u'.')
            numbers.emplace_back();
        else if (unit >= u'0' && unit <= u'9')
            numbers.back() += unit;
        else
            return {u""};
    }
    for (std::u16string& number : numbers) {
        if (number.empty())
            return {u""};
        number.erase(
            0, number.find_first_not_of(u'0') == std::u16string::npos ? number.size() : number.find_first_not_of(u'0'));
        number.resize(std::min<size_t>(number.size(), 9));
    }
    return numbers;
}

static int CompareModel(const std::u16string& a, const std::u16string& b)
{
    std::vector<std::u16string> x = Numbers(a), y = Numbers(b);
    for (size_t i = 0; i < x.size() || i < y.size(); ++i) {
        std::u16string p = i < x.size() ? x[i] : u"", q = i < y.size() ? y[i] : u"";
        if (p.size() != q.size())
            return p.size() < q.size() ? -1 : 1;
        if (p != q)
            return p < q ? -1 : 1;
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<FuzzText> texts = MakeTexts(data, size, 3);
    const FuzzText &line = texts[0], &after = texts[1], &third = texts[2];
    std::u16string l = line.Text();

    SetupLine read = ReadSetupLine(line.units.get());
    ModelLine model = ReadModel(l);
    FUZZ_CHECK(read.folderGiven == model.folderGiven && read.allowDowngrade == model.allowDowngrade);
    FUZZ_CHECK(read.silent == model.silent && read.invalid == model.invalid);
    FUZZ_CHECK(read.folderGiven ? read.folder == line.units.get() + model.folderAt : read.folder == nullptr);

    // /D= takes the rest of the line: whatever follows it is the folder's.
    if (read.folderGiven) {
        std::u16string longer = l + after.Text();
        SetupLine again = ReadSetupLine(longer.c_str());
        FUZZ_CHECK(again.folderGiven && again.allowDowngrade == read.allowDowngrade && again.silent == read.silent);
        // More text can only add a switch to the folder, never take one away.
        FUZZ_CHECK(again.invalid || !read.invalid);
        FUZZ_CHECK(again.folder == longer.c_str() + model.folderAt);
    }

    // The versions: the other two texts, each way round and against the line.
    const FuzzText* versions[] = {&after, &third, &line};
    int order[3];
    for (int i = 0; i < 3; ++i) {
        const FuzzText& a = *versions[i];
        const FuzzText& b = *versions[(i + 1) % 3];
        order[i] = CompareVersions(a.units.get(), b.units.get());
        FUZZ_CHECK(order[i] == CompareModel(a.Text(), b.Text()));
        FUZZ_CHECK(CompareVersions(b.units.get(), a.units.get()) == -order[i]);
        FUZZ_CHECK(CompareVersions(a.units.get(), a.units.get()) == 0);
    }
    // a <= b and b <= c give a <= c (the third pair is c against a).
    if (order[0] <= 0 && order[1] <= 0)
        FUZZ_CHECK(order[2] >= 0);
    return 0;
}
