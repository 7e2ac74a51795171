#include "text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const size_t kField = 260;

TEST(BoundedText, CopyFitsUpTo259Characters)
{
    for (size_t length : {0u, 1u, 258u, 259u}) {
        char field[kField];
        std::string text(length, 'x');
        EXPECT_TRUE(CopyText(field, sizeof field, text.c_str())) << length;
        EXPECT_EQ(std::string(field), text) << length;
    }
}

TEST(BoundedText, CopyThatDoesNotFitLeavesTheFieldEmpty)
{
    for (size_t length : {260u, 261u, 1000u}) {
        char field[kField];
        CopyText(field, sizeof field, "before");
        EXPECT_FALSE(CopyText(field, sizeof field, std::string(length, 'x').c_str())) << length;
        EXPECT_STREQ(field, "") << length;
    }
}

TEST(BoundedText, AppendChecksTheWholeResult)
{
    char field[kField];
    ASSERT_TRUE(CopyText(field, sizeof field, std::string(200, 'a').c_str()));
    EXPECT_FALSE(AppendText(field, sizeof field, std::string(60, 'b').c_str()));
    EXPECT_EQ(std::string(field), std::string(200, 'a'));
    EXPECT_TRUE(AppendText(field, sizeof field, std::string(59, 'b').c_str()));
    EXPECT_EQ(std::string(field), std::string(200, 'a') + std::string(59, 'b'));
    EXPECT_FALSE(AppendText(field, sizeof field, "c"));
    EXPECT_TRUE(AppendText(field, sizeof field, ""));
}

TEST(BoundedText, ZeroCapacityHoldsNothing)
{
    char field[1] = {'q'};
    EXPECT_FALSE(CopyText(field, 0, ""));
    EXPECT_EQ(field[0], 'q');
    EXPECT_TRUE(CopyText(field, 1, ""));
    EXPECT_FALSE(AppendText(field, 1, "x"));
}

struct JoinCase {
    const char* folder;
    const char* name;
    const char* joined;
};

TEST(BoundedText, JoinPathAddsOneSeparatorWhateverTheFolderEndsIn)
{
    const JoinCase cases[] = {
        {"C:\\q", "*", "C:\\q\\*"},
        {"C:\\q\\", "*", "C:\\q\\\\*"},
        {"C:\\q", "file.txt", "C:\\q\\file.txt"},
        {"", "x", "\\x"},
    };
    for (const JoinCase& c : cases) {
        char field[kField];
        EXPECT_TRUE(JoinPath(field, sizeof field, c.folder, c.name)) << c.folder;
        EXPECT_STREQ(field, c.joined);
    }
}

TEST(BoundedText, JoinPathBoundaries)
{
    // folder + "\" + name of 258, 259 and 260 characters.
    for (size_t total : {258u, 259u, 260u}) {
        std::string folder = "C:\\" + std::string(total - 3 - 2, 'f');
        char field[kField];
        bool fits = JoinPath(field, sizeof field, folder.c_str(), "n");
        EXPECT_EQ(fits, total <= 259) << total;
        EXPECT_EQ(std::string(field), fits ? folder + "\\n" : "") << total;
    }
}

}  // namespace
