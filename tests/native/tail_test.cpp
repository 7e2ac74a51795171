/*
 * Checks that FindCommandLineTail skips the program's name and the blanks after it, and returns
 * the rest of the command line untouched. One parameterized test runs over a table of lines, each
 * with a sentence that says which rule it covers. The function returns a pointer into the line it
 * was given, so the test checks first that the pointer lies inside that line and only then reads
 * from it.
 */
#include "product.h"
#include "tail.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct TailCase {
    const char* what;
    std::u16string line;
    std::u16string tail;
};

// GoogleTest finds this overload through the argument's type and prints the sentence in place of
// the struct's raw bytes.
void PrintTo(const TailCase& c, std::ostream* os)
{
    *os << c.what;
}

class CommandLineTail : public testing::TestWithParam<TailCase> {};

TEST_P(CommandLineTail, FollowsTheStartUpRule)
{
    const TailCase& c = GetParam();
    const char16_t* tail = FindCommandLineTail(c.line.c_str());
    // The tail is part of the line itself, not a copy.
    ASSERT_GE(tail, c.line.c_str());
    // The end itself is allowed: an empty tail points at the terminating zero. ASSERT stops the
    // test here, so a stray pointer is not read below.
    ASSERT_LE(tail, c.line.c_str() + c.line.size());
    EXPECT_TRUE(std::u16string(tail) == c.tail);
}

// A quoted name ends at the next quote, an unquoted one at the first unit from 0x0001 to 0x0020.
// In s"a b" c the name is not quoted, so it ends at the blank after a and the tail is b" c. Units
// must be compared whole: 0x0120 has the low byte of a blank and 0x2022 that of a quote.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineTail,
    testing::Values(
        TailCase{"quoted name with blanks", u"\"C:\\Program Files\\" PRODUCT_NAME "\\starter.exe\" a.jar~java x",
                 u"a.jar~java x"},
        TailCase{"quoted name straight against the tail", u"\"C:\\p q\\s.exe\"a~b", u"a~b"},
        TailCase{"empty quoted name", u"\"\"  x", u"x"},
        TailCase{"unterminated quote takes the whole line", u"\"C:\\p q\\s.exe a~b", u""},
        TailCase{"lone quote", u"\"", u""},
        TailCase{"quotes in the tail stay", u"\"s.exe\" \t\"C:\\a b\" c", u"\"C:\\a b\" c"},
        TailCase{"unquoted name", u"starter.exe a~b", u"a~b"},
        TailCase{"unquoted name ends at a tab", u"s.exe\tx", u"x"},
        TailCase{"unquoted name ends at 0x0001", u"s.exe\x0001x", u"x"},
        TailCase{"a quote inside an unquoted name", u"s\"a b\" c", u"b\" c"},
        TailCase{"every control unit after the name is skipped", u"s.exe\x0001\x0002\t\n\r\x001f \x0020x", u"x"},
        TailCase{"0x007F is not a blank", u"s.exe \x007fx", u"\x007fx"},
        TailCase{"0x0021 is not a blank", u"s.exe !x", u"!x"},
        TailCase{"no-break space and ideographic space are not blanks", u"s\x00a0\x3000.exe \x3000x", u"\x3000x"},
        TailCase{"0x0120 is not a blank: only the low byte would say so", u"s\x0120x y", u"y"},
        TailCase{"0x2022 is not a quote: only the low byte would say so", u"\"a\x2022 b\" c", u"c"},
        TailCase{"fullwidth quote U+FF02 ends nothing", u"\"a\xff02 b\" c", u"c"},
        TailCase{"fullwidth quote U+FF02 does not open a quoted name",
                 u"\xff02"
                 u"a b\xff02 c",
                 u"b\xff02 c"},
        TailCase{"units from 0x80 never end an unquoted name", u"s\x0080\x00a0\xffff\x4e2d.exe x", u"x"},
        TailCase{"surrogate pair in a quoted name", u"\"C:\\\xd83d\xde00 x\\s.exe\" t", u"t"},
        TailCase{"surrogate pair in an unquoted name", u"s\xd83d\xde00.exe t", u"t"},
        TailCase{"surrogate pair in the tail stays", u"s.exe \xd83d\xde00~x", u"\xd83d\xde00~x"},
        TailCase{"blanks inside and after the tail stay", u"s.exe  a  b \t", u"a  b \t"},
        TailCase{"name only", u"starter.exe", u""}, TailCase{"only blanks after the name", u"\"s.exe\" \t  ", u""},
        TailCase{"empty line", u"", u""},
        TailCase{"line that starts with a blank has an empty name", u"  a b", u"a b"}));

}  // namespace
