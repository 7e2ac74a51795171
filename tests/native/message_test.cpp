#include "message.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const size_t kField = 520;
const std::string kPrefix =
    "To completely remove the Quorvane, you must manually delete the folder:\r\n\r\n";

std::string Compose(const std::string& folder)
{
    char field[kField];
    ComposeFinalMessage(folder.c_str(), field, sizeof field);
    return field;
}

TEST(ComposeFinalMessage, NamesTheFolderUnchanged)
{
    for (const char* folder : {"C:\\Program Files\\Quorvane", "\"C:\\q\"", "C:\\q\\", " x "})
        EXPECT_EQ(Compose(folder), kPrefix + folder);
    EXPECT_EQ(kPrefix.size(), 75u);
}

TEST(ComposeFinalMessage, LongFolderIsCutToTheField)
{
    const size_t room = kField - 1 - kPrefix.size();  // 444
    for (size_t length : {room - 1, room, room + 1, size_t{2000}}) {
        std::string folder(length, 'f');
        std::string message = Compose(folder);
        EXPECT_EQ(message, kPrefix + folder.substr(0, room)) << length;
        EXPECT_LE(message.size(), kField - 1);
    }
}

TEST(ComposeFinalMessage, FieldTooSmallForThePrefixStaysEmpty)
{
    char field[40] = "x";
    ComposeFinalMessage("C:\\q", field, sizeof field);
    EXPECT_STREQ(field, "");
}

}  // namespace
