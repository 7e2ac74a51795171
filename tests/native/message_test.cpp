/*
 * Checks that ComposeRemoverText puts the product's name and a folder into a pattern's markers
 * without altering either, and that it reports failure and leaves an empty text when the result
 * does not fit. The tests go through Compose, which sizes the field to the capacity under test and
 * returns the text, while the fits flag carries the call's own answer.
 */
#include "message.h"
#include "product.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The English patterns of the remover's table, and a language that puts the
// folder first and the product's name last.
const std::u16string kClosing =
    u"To completely remove the {product}, you must manually delete the folder:\r\n\r\n{folder}";
const std::u16string kKept =
    u"The {product} was removed from the list of installed programs. Its folder was not deleted, because Windows "
    u"or other programs use it:\r\n\r\n{folder}";
const std::u16string kFolderFirst = u"{folder}\r\n\r\n({product})";

std::u16string Compose(const std::u16string& pattern, const std::u16string& folder, size_t capacity, bool* fits)
{
    // This copy has no terminating zero, so the function has to go by the length it is given.
    std::vector<char16_t> units(pattern.begin(), pattern.end());
    std::vector<char16_t> field(capacity + 1, u'#');
    *fits = ComposeRemoverText({units.data(), units.size()}, folder.c_str(), field.data(), capacity);
    EXPECT_EQ(field[capacity], u'#') << "written past the field";
    // With capacity 0 there is no room even for a terminator, so the field must not be read as a
    // string.
    return capacity > 0 ? std::u16string(field.data()) : u"";
}

TEST(RemoverTexts, NameTheProductAndTheFolderUnchangedWhereThePatternPutsThem)
{
    // The folder that itself contains {folder} and {product} must come out as typed: inserted text
    // is not searched for markers again.
    for (const std::u16string& folder :
         {std::u16string(u"C:\\Program Files\\" PRODUCT_NAME), std::u16string(u"\"C:\\q\""), std::u16string(u"C:\\q\\"),
          std::u16string(u" x "), std::u16string(u"C:\\100% %1 %% %folder% {folder} {product}"),
          std::u16string(u"D:\\\xff31\xff36\\\x0418\\\xd83d\xde00")}) {
        bool fits = false;
        EXPECT_TRUE(Compose(kClosing, folder, kBoxTextCapacity, &fits)
                    == u"To completely remove the " PRODUCT_NAME ", you must manually delete the folder:\r\n\r\n"
                        + folder);
        EXPECT_TRUE(fits);
        EXPECT_TRUE(Compose(kKept, folder, kBoxTextCapacity, &fits)
                    == u"The " PRODUCT_NAME
                       " was removed from the list of installed programs. Its folder was not deleted, "
                       u"because Windows or other programs use it:\r\n\r\n"
                        + folder);
        EXPECT_TRUE(fits);
        EXPECT_TRUE(Compose(kFolderFirst, folder, kBoxTextCapacity, &fits) == folder + u"\r\n\r\n(" PRODUCT_NAME ")");
        EXPECT_TRUE(fits);
    }
}

TEST(RemoverTexts, AnyTailFitsWholeAfterTheLongestPattern)
{
    std::u16string folder(kLongestText - 1, u'f');
    // "{folder}" is 8 units, so the pattern is exactly kLongestPattern units long.
    std::u16string pattern = std::u16string(kLongestPattern - 8, u'w') + u"{folder}";
    bool fits = false;
    std::u16string message = Compose(pattern, folder, kBoxTextCapacity, &fits);
    EXPECT_TRUE(fits);
    EXPECT_EQ(message.size(), kLongestPattern - 8 + folder.size());
}

TEST(RemoverTexts, TooSmallAFieldStaysEmpty)
{
    std::u16string folder = u"C:\\q";
    // The markers out ({product}, {folder}), the name and the folder in.
    const size_t whole = kClosing.size() - 9 - 8 + std::u16string(kProductName).size() + folder.size();
    // With an eight-unit name whole is 84 - 17 + 8 + 4 = 79, and the terminator needs an 80th
    // unit. Capacity 40 runs out in the middle of the sentence, and even then no partial text may
    // remain.
    for (size_t capacity : {size_t{0}, size_t{40}, whole}) {
        bool fits = true;
        EXPECT_TRUE(Compose(kClosing, folder, capacity, &fits).empty()) << capacity;
        EXPECT_FALSE(fits);
    }
    bool fits = false;
    EXPECT_EQ(Compose(kClosing, folder, whole + 1, &fits).size(), whole);
    EXPECT_TRUE(fits);
}

}  // namespace
