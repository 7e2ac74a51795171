/*
 * Pins down two steps of reading a folder argument: taking one pair of quotes off a folder, and
 * splitting a leading silent switch from the text after it. Both tests walk tables of UTF-16
 * arguments. The unquoting copies into a field supplied by the caller, so its tests also watch the
 * field's end and capacity. The split yields a pointer into the argument and keeps the folder's
 * quotes, which leaves them for the unquoting to take off.
 */
#include "argument.h"
#include "product.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A refused argument expects an empty folder, so false also means that the field has been cleared.
struct UnquoteCase {
    std::u16string argument;
    bool unquoted;
    std::u16string folder;  // what field holds afterwards
};

TEST(UnquoteFolderArgument, OnePairAroundTheWholeArgumentIsTheFolderInside)
{
    const UnquoteCase cases[] = {
        {u"\"C:\\Program Files\\" PRODUCT_NAME "\"", true, u"C:\\Program Files\\" PRODUCT_NAME},
        {u"\"C:\\q\\\"", true, u"C:\\q\\"},
        {u"\"C:\\\"", true, u"C:\\"},
        {u"\"\\\\server\\share\\q\"", true, u"\\\\server\\share\\q"},
        {u"\"D:\\\x041f\x0440\x043e\x0433\\\x6570\x636e\"", true, u"D:\\\x041f\x0440\x043e\x0433\\\x6570\x636e"},
        {u"\" C:\\q \"", true, u" C:\\q "},  // blanks inside belong to the folder
        {u"\"q\"", true, u"q"},
        {u"\"\"", true, u""},
        // Anything else with a quote is taken as it stands.
        {u"", false, u""},
        {u"C:\\q", false, u""},
        {u"\"", false, u""},
        {u"\"C:\\q", false, u""},
        {u"C:\\q\"", false, u""},
        {u"\"C:\\q\" ", false, u""},
        {u" \"C:\\q\"", false, u""},
        {u"\"\"C:\\q\"\"", false, u""},
        {u"\"C:\\a\" \"C:\\b\"", false, u""},
        {u"\"C:\\a\"b\"", false, u""},
        {u"\"\"\"", false, u""},
        {u"\xff02"
         u"C:\\q\xff02",
         false, u""},  // fullwidth quotes are letters like any other
    };
    for (const UnquoteCase& c : cases) {
        // The field has 40 units but the call is told 39, so the last # is a guard that shows a
        // write past the capacity.
        std::vector<char16_t> field(40, u'#');
        EXPECT_EQ(UnquoteFolderArgument(c.argument.c_str(), field.data(), 39), c.unquoted)
            << std::string(c.argument.begin(), c.argument.end());
        EXPECT_TRUE(std::u16string(field.data()) == c.folder) << std::string(c.argument.begin(), c.argument.end());
        EXPECT_EQ(field[39], u'#');
    }
}

TEST(UnquoteFolderArgument, FolderThatDoesNotFitLeavesTheFieldEmpty)
{
    // C:\ab is 5 units and fills the 6 with its terminator; C:\abc would need 7.
    std::vector<char16_t> field(6, u'#');
    EXPECT_TRUE(UnquoteFolderArgument(u"\"C:\\ab\"", field.data(), 6));
    EXPECT_TRUE(std::u16string(field.data()) == u"C:\\ab");
    EXPECT_FALSE(UnquoteFolderArgument(u"\"C:\\abc\"", field.data(), 6));
    EXPECT_EQ(field[0], u'\0');
    // With capacity 0 there is no room even for a terminator, so only the result is checked.
    EXPECT_FALSE(UnquoteFolderArgument(u"\"q\"", field.data(), 0));
}

struct SilentCase {
    std::u16string argument;
    bool silent;
    std::u16string folder;
};

TEST(SplitSilentSwitch, SwitchOneBlankAndTheFolder)
{
    // A tab right after the switch counts only when nothing but blanks follows: "/S\t" is silent,
    // while "/S\tC:\q" is a folder argument as a whole.
    const SilentCase cases[] = {
        {u"/S C:\\Program Files\\" PRODUCT_NAME, true, u"C:\\Program Files\\" PRODUCT_NAME},
        {u"/S \"C:\\q\"", true, u"\"C:\\q\""},
        {u"/S  C:\\q", true, u" C:\\q"},  // one blank separates; the rest is the folder as it stands
        {u"/S C:\\q ", true, u"C:\\q "},
        {u"/S \tC:\\q", true, u"\tC:\\q"},
        {u"/S /S C:\\q", true, u"/S C:\\q"},
        {u"/S", true, u""},
        {u"/S ", true, u""},
        {u"/S   ", true, u""},
        {u"/S \t\r\n", true, u""},
        {u"/S\t", true, u""},
        // Other installers' uninstallers take either case.
        {u"/s C:\\q", true, u"C:\\q"},
        {u"/s \"C:\\q\"", true, u"\"C:\\q\""},
        {u"/s", true, u""},
        {u"/s ", true, u""},
        // Not the switch: the folder argument whole, as before.
        {u"", false, u""},
        {u"C:\\q", false, u"C:\\q"},
        {u"/SC:\\q", false, u"/SC:\\q"},
        {u"/sC:\\q", false, u"/sC:\\q"},
        {u"/s\tC:\\q", false, u"/s\tC:\\q"},
        {u"/S\tC:\\q", false, u"/S\tC:\\q"},
        {u"/Silent C:\\q", false, u"/Silent C:\\q"},
        {u" /S C:\\q", false, u" /S C:\\q"},
        {u"\"/S C:\\q\"", false, u"\"/S C:\\q\""},
        {u"/", false, u"/"},
        {u"//S C:\\q", false, u"//S C:\\q"},
        {u"\xff0fS C:\\q", false, u"\xff0fS C:\\q"},
    };
    for (const SilentCase& c : cases) {
        // Starts as the opposite of the expected answer, so the call has to write the flag in both
        // outcomes.
        bool silent = !c.silent;
        const char16_t* folder = SplitSilentSwitch(c.argument.c_str(), &silent);
        EXPECT_EQ(silent, c.silent) << std::string(c.argument.begin(), c.argument.end());
        EXPECT_TRUE(std::u16string(folder) == c.folder) << std::string(c.argument.begin(), c.argument.end());
        // The folder part is the tail of the argument, never a copy.
        EXPECT_TRUE(folder >= c.argument.c_str() && folder <= c.argument.c_str() + c.argument.size());
    }
}

}  // namespace
