/*
 * Checks the bounded text helpers, which write into a field of fixed capacity and report whether
 * the result fitted. The capacity counts the terminator. A copy that does not fit empties the
 * field, while an append that does not fit keeps what was there.
 */
#include "text.h"

#include <gtest/gtest.h>

#include <string>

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

}  // namespace
