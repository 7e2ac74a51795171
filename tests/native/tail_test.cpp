#include "tail.h"

#include <gtest/gtest.h>

#include <string>

#include "lead_bytes.h"

namespace {

struct TailCase {
    const char* what;
    std::string line;
    LeadByteTest leadBytes;
    std::string tail;
};

void PrintTo(const TailCase& c, std::ostream* os)
{
    *os << c.what;
}

class CommandLineTail : public testing::TestWithParam<TailCase> {};

TEST_P(CommandLineTail, FollowsTheStartUpRule)
{
    const TailCase& c = GetParam();
    const char* tail = FindCommandLineTail(c.line.c_str(), c.leadBytes);
    // The tail is part of the line itself, not a copy.
    ASSERT_GE(tail, c.line.c_str());
    ASSERT_LE(tail, c.line.c_str() + c.line.size());
    EXPECT_EQ(std::string(tail), c.tail);
}

INSTANTIATE_TEST_SUITE_P(Cases, CommandLineTail, testing::Values(
    TailCase{"quoted name with blanks", "\"C:\\Program Files\\Quorvane\\starter.exe\" a.jar~java x", NoLeadBytes, "a.jar~java x"},
    TailCase{"quoted name straight against the tail", "\"C:\\p q\\s.exe\"a~b", NoLeadBytes, "a~b"},
    TailCase{"empty quoted name", "\"\"  x", NoLeadBytes, "x"},
    TailCase{"unterminated quote takes the whole line", "\"C:\\p q\\s.exe a~b", NoLeadBytes, ""},
    TailCase{"lone quote", "\"", NoLeadBytes, ""},
    TailCase{"quotes in the tail stay", "\"s.exe\" \t\"C:\\a b\" c", NoLeadBytes, "\"C:\\a b\" c"},
    TailCase{"unquoted name", "starter.exe a~b", NoLeadBytes, "a~b"},
    TailCase{"unquoted name ends at a tab", "s.exe\tx", NoLeadBytes, "x"},
    TailCase{"unquoted name ends at 0x01", "s.exe\x01x", NoLeadBytes, "x"},
    TailCase{"a quote inside an unquoted name", "s\"a b\" c", NoLeadBytes, "b\" c"},
    TailCase{"every control byte after the name is skipped", "s.exe\x01\x02\t\n\r\x1f \x20x", NoLeadBytes, "x"},
    TailCase{"0x7F is not a blank", "s.exe \x7fx", NoLeadBytes, "\x7fx"},
    TailCase{"0x21 is not a blank", "s.exe !x", NoLeadBytes, "!x"},
    TailCase{"blanks inside and after the tail stay", "s.exe  a  b \t", NoLeadBytes, "a  b \t"},
    TailCase{"name only", "starter.exe", NoLeadBytes, ""},
    TailCase{"only blanks after the name", "\"s.exe\" \t  ", NoLeadBytes, ""},
    TailCase{"empty line", "", NoLeadBytes, ""},
    TailCase{"line that starts with a blank has an empty name", "  a b", NoLeadBytes, "a b"},
    TailCase{"bytes from 0x80 never end an unquoted name", "s\x80\xa0\xff.exe x", NoLeadBytes, "x"},
    TailCase{"0xA0 in the tail stays", "s.exe \xa0x", NoLeadBytes, "\xa0x"},
    TailCase{"single-byte page: 0x81 does not take the quote", "\"ab\x81\" cd\" ef", NoLeadBytes, "cd\" ef"},
    TailCase{"double-byte page: 0x81 takes the quote along", "\"ab\x81\" cd\" ef", ShiftJisLeadByte, "ef"},
    TailCase{"double-byte page: trail byte 0x5C", "\"C:\\\x83\x5c\\s.exe\" x", ShiftJisLeadByte, "x"},
    TailCase{"double-byte page: lead byte at the end of the line", "\"ab\x81", ShiftJisLeadByte, ""},
    TailCase{"double-byte page: unquoted names ignore lead bytes", "a\x81 b", ShiftJisLeadByte, "b"}));

}  // namespace
