/*
 * Checks the two closing messages, one asking the user to delete the folder by hand and one saying
 * it was kept because other programs use it. Both composers share one signature, so Compose can
 * run either into a field of a chosen capacity and hand back the text and whether it fitted. The
 * tests expect the fixed text followed by the unaltered folder or, for a field that is too small,
 * an empty text.
 */
#include "message.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::u16string kClosing = u"To completely remove the Quorvane, you must manually delete the folder:\r\n\r\n";
const std::u16string kKept =
    u"The Quorvane was removed from the list of installed programs. Its folder was not deleted, because Windows "
    u"or other programs use it:\r\n\r\n";

typedef bool (*Composer)(const char16_t*, char16_t*, size_t);

std::u16string Compose(Composer compose, const std::u16string& folder, size_t capacity, bool* fits)
{
    // The one unit past the capacity is a guard: it must still hold # after the call. It also
    // keeps data() valid for capacity 0.
    std::vector<char16_t> field(capacity + 1, u'#');
    *fits = compose(folder.c_str(), field.data(), capacity);
    EXPECT_EQ(field[capacity], u'#') << "written past the field";
    // With capacity 0 the field holds only the guard and no terminator, so it must not be read as
    // a string.
    return capacity > 0 ? std::u16string(field.data()) : u"";
}

TEST(FinalMessages, NameTheFolderUnchanged)
{
    for (const std::u16string& folder : {std::u16string(u"C:\\Program Files\\Quorvane"), std::u16string(u"\"C:\\q\""),
                                         std::u16string(u"C:\\q\\"), std::u16string(u" x "),
                                         std::u16string(u"D:\\\xff31\xff36\\\x0418\\\xd83d\xde00")}) {
        bool fits = false;
        EXPECT_TRUE(Compose(ComposeFinalMessage, folder, kFinalMessageCapacity, &fits) == kClosing + folder);
        EXPECT_TRUE(fits);
        EXPECT_TRUE(Compose(ComposeFolderKeptMessage, folder, kFinalMessageCapacity, &fits) == kKept + folder);
        EXPECT_TRUE(fits);
    }
}

TEST(FinalMessages, AnyTailFitsWhole)
{
    std::u16string folder(kLongestText - 1, u'f');
    for (Composer compose : {ComposeFinalMessage, ComposeFolderKeptMessage}) {
        bool fits = false;
        std::u16string message = Compose(compose, folder, kFinalMessageCapacity, &fits);
        EXPECT_TRUE(fits);
        EXPECT_EQ(message.size(), (compose == ComposeFinalMessage ? kClosing : kKept).size() + folder.size());
    }
}

TEST(FinalMessages, TooSmallAFieldStaysEmpty)
{
    std::u16string folder = u"C:\\q";
    // The last capacity has room for every unit of the message but not for its terminator. One
    // unit more, tried below the loop, is enough.
    for (size_t capacity : {size_t{0}, size_t{40}, kClosing.size() + folder.size()}) {
        bool fits = true;
        EXPECT_TRUE(Compose(ComposeFinalMessage, folder, capacity, &fits).empty()) << capacity;
        EXPECT_FALSE(fits);
    }
    bool fits = false;
    EXPECT_TRUE(Compose(ComposeFinalMessage, folder, kClosing.size() + folder.size() + 1, &fits) == kClosing + folder);
}

}  // namespace
