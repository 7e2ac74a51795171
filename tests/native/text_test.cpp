#include "text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

const size_t kField = 260;

std::u16string Units(size_t count, char16_t unit = u'x')
{
    return std::u16string(count, unit);
}

TEST(BoundedText, CopyFitsUpToOneUnitLessThanTheField)
{
    // 259 units and the terminator fill the 260 exactly.
    for (size_t length : {0u, 1u, 258u, 259u}) {
        char16_t field[kField];
        std::u16string text = Units(length, u'\x4e2d');
        EXPECT_TRUE(CopyText(field, kField, text.c_str())) << length;
        EXPECT_TRUE(std::u16string(field) == text) << length;
    }
}

TEST(BoundedText, CopyThatDoesNotFitLeavesTheFieldEmpty)
{
    for (size_t length : {260u, 261u, 1000u}) {
        char16_t field[kField];
        // Filling the field first shows that the failed copy really empties it.
        CopyText(field, kField, u"before");
        EXPECT_FALSE(CopyText(field, kField, Units(length).c_str())) << length;
        EXPECT_TRUE(std::u16string(field).empty()) << length;
    }
}

TEST(BoundedText, AppendChecksTheWholeResult)
{
    char16_t field[kField];
    ASSERT_TRUE(CopyText(field, kField, Units(200, u'a').c_str()));
    // 200 + 60 = 260 leaves no unit for the terminator, so nothing is appended; 59 make 259 and
    // fit. After that even one unit is refused, but an empty text still succeeds.
    EXPECT_FALSE(AppendText(field, kField, Units(60, u'b').c_str()));
    EXPECT_TRUE(std::u16string(field) == Units(200, u'a'));
    EXPECT_TRUE(AppendText(field, kField, Units(59, u'b').c_str()));
    EXPECT_TRUE(std::u16string(field) == Units(200, u'a') + Units(59, u'b'));
    EXPECT_FALSE(AppendText(field, kField, u"c"));
    EXPECT_TRUE(AppendText(field, kField, u""));
}

TEST(BoundedText, ZeroCapacityHoldsNothing)
{
    char16_t field[1] = {u'q'};
    // Capacity 0 has no room even for a terminator, so the call must fail without writing.
    // Capacity 1 holds just the empty text.
    EXPECT_FALSE(CopyText(field, 0, u""));
    EXPECT_EQ(field[0], u'q');
    EXPECT_TRUE(CopyText(field, 1, u""));
    EXPECT_FALSE(AppendText(field, 1, u"x"));
}

TEST(BoundedText, AppendNumberWritesDecimalDigitsOrNothing)
{
    struct {
        unsigned long number;
        const char16_t* text;
    } cases[] = {{0, u"Error 0"}, {2, u"Error 2"}, {1234567, u"Error 1234567"}, {4294967295ul, u"Error 4294967295"}};
    for (const auto& c : cases) {
        char16_t field[kField];
        CopyText(field, kField, u"Error ");
        EXPECT_TRUE(AppendNumber(field, kField, c.number));
        EXPECT_TRUE(std::u16string(field) == c.text) << c.number;
    }
    // "Error " takes 6 units, the digit 7 the seventh and the terminator the eighth. The next
    // number must then be refused with the text unchanged.
    char16_t small[8];
    CopyText(small, sizeof small / sizeof small[0], u"Error ");
    EXPECT_TRUE(AppendNumber(small, 8, 7));
    EXPECT_FALSE(AppendNumber(small, 8, 12));
    EXPECT_TRUE(std::u16string(small) == u"Error 7");
}

TEST(BoundedText, BlankOrControlIsExactly0001To0020)
{
    // The counter is wider than 16 bits on purpose: a char16_t would wrap from 0xFFFF to 0 and the
    // loop would never end.
    for (unsigned unit = 0; unit <= 0xFFFF; ++unit)
        EXPECT_EQ(IsBlankOrControl(static_cast<char16_t>(unit)), unit >= 1 && unit <= 0x20) << unit;
}

// A pattern as the string table holds it: not ended by a NUL, so that a read
// past its length is caught.
std::u16string Fill(const std::u16string& pattern, const std::u16string& first, const std::u16string& second,
                    size_t capacity, bool* fits)
{
    std::unique_ptr<char16_t[]> units(new char16_t[pattern.size() ? pattern.size() : 1]);
    std::copy(pattern.begin(), pattern.end(), units.get());
    const PatternInsert inserts[] = {{u"{a}", first.c_str()}, {u"{bb}", second.c_str()}};
    std::vector<char16_t> field(capacity + 1, u'#');
    *fits = FillPattern({units.get(), pattern.size()}, inserts, 2, field.data(), capacity);
    EXPECT_EQ(field[capacity], u'#') << "written past the field";
    return capacity > 0 ? std::u16string(field.data()) : u"";
}

TEST(FillPattern, PutsEachInsertWhereThePatternHasItsMarker)
{
    struct {
        const char* what;
        std::u16string pattern, first, second, filled;
    } cases[] = {
        {"in the order of the pattern", u"x {a} y {bb}.", u"A", u"B", u"x A y B."},
        {"in the other order", u"{bb} then {a}", u"A", u"B", u"B then A"},
        {"a marker twice", u"{a}{a}", u"A", u"", u"AA"},
        {"no marker", u"plain", u"A", u"B", u"plain"},
        {"marker at the very end, cut", u"x {bb", u"A", u"B", u"x {bb"},
        {"a marker's look-alike", u"{A} {b} { a}", u"A", u"B", u"{A} {b} { a}"},
        {"inserted text is never scanned", u"<{a}>", u"{bb} %1 %% 100%", u"B", u"<{bb} %1 %% 100%>"},
        {"an insert holding the other's marker", u"{bb}{a}", u"A", u"{a}", u"{a}A"},
        {"line breaks and non-BMP units kept", u"\r\n\r\n{a}\xd83d\xde00", u"\x4e2d", u"",
         u"\r\n\r\n\x4e2d\xd83d\xde00"},
    };
    for (const auto& c : cases) {
        bool fits = false;
        EXPECT_TRUE(Fill(c.pattern, c.first, c.second, kField, &fits) == c.filled) << c.what;
        EXPECT_TRUE(fits) << c.what;
    }
}

TEST(FillPattern, FitsWholeOrLeavesTheFieldEmpty)
{
    const std::u16string filled = u"ab-XYZ-";
    for (size_t capacity : {size_t{0}, size_t{1}, size_t{3}, filled.size(), filled.size() + 1, filled.size() + 5}) {
        bool fits = true;
        std::u16string result = Fill(u"ab-{bb}-", u"", u"XYZ", capacity, &fits);
        EXPECT_EQ(fits, capacity > filled.size()) << capacity;
        EXPECT_TRUE(result == (fits ? filled : u"")) << capacity;
    }
}

TEST(FillPattern, AnEmptyPatternShowsNothing)
{
    bool fits = true;
    EXPECT_TRUE(Fill(u"", u"A", u"B", kField, &fits).empty());
    EXPECT_FALSE(fits);
}

}  // namespace
