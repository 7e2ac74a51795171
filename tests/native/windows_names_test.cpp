#include "product.h"
#include "windows_names.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Maps a to z only and returns every other unit as it is, which is enough for the names in these
// tests.
Utf16Unit AsciiUpper(Utf16Unit unit)
{
    return unit >= u'a' && unit <= u'z' ? static_cast<Utf16Unit>(unit - u'a' + u'A') : unit;
}

// Cuts each unit to one byte, so it suits only trace output, not comparison.
std::string Narrow(const std::u16string& text)
{
    return std::string(text.begin(), text.end());
}

struct NameCase {
    std::u16string name;
    bool windows;
};

TEST(IsWindowsProgramsSubfolder, WindowsOwnNamesInAnyCaseAndNothingElse)
{
    const NameCase cases[] = {
        {u"Accessibility", true},
        {u"Accessories", true},
        {u"Administrative Tools", true},
        {u"Maintenance", true},
        {u"Startup", true},
        {u"System Tools", true},
        {u"Windows Accessories", true},
        {u"Windows Administrative Tools", true},
        {u"Windows Ease of Access", true},
        {u"Windows PowerShell", true},
        {u"Windows System", true},
        {u"Windows Tools", true},
        {u"ACCESSORIES", true},
        {u"system tools", true},
        {u"StartUp", true},
        {u"wINDOWS pOWERsHELL", true},
        // Only the whole name: no prefix, no longer name, no other folder.
        {kProductName, false},
        {u"", false},
        {u"Windows", false},
        {u"Accessorie", false},
        {u"Accessoriess", false},
        {u"Accessories ", false},
        {u" Accessories", false},
        {u"System Tools\\" PRODUCT_NAME, false},
        {u"Start", false},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(Narrow(c.name));
        EXPECT_EQ(IsWindowsProgramsSubfolder(c.name.data(), c.name.size(), AsciiUpper), c.windows);
    }
}

TEST(IsWindowsProgramsSubfolder, TheNameIsCountedNotTerminated)
{
    const std::u16string listed = u"Accessories and more";
    // 11 units are exactly "Accessories" and match, although the text goes on. The twelfth is the
    // blank, which makes it another name.
    EXPECT_TRUE(IsWindowsProgramsSubfolder(listed.data(), 11, AsciiUpper));
    EXPECT_FALSE(IsWindowsProgramsSubfolder(listed.data(), 12, AsciiUpper));
}

// Stands for the process's environment: SystemDrive is "C:", nothing else is set.
bool ExpandTestVariable(const Utf16Unit* variable, size_t count, Utf16Unit* field, size_t capacity)
{
    // The name arrives with both percent signs and is not terminated, hence the count. An unknown
    // variable is appended as written, as Windows does when it expands environment strings.
    std::u16string name(variable, count);
    return AppendText(field, capacity, name == u"%SystemDrive%" ? u"C:" : name.c_str());
}

struct ExpandCase {
    std::u16string stored;
    std::u16string expanded;
};

TEST(ExpandUserFolderValue, TheProfileIsThatUsersOwnAndTheRestAsTheEnvironmentHasIt)
{
    const std::u16string profile = u"D:\\Profiles\\erin";
    const ExpandCase cases[] = {
        {u"%USERPROFILE%\\Documents", u"D:\\Profiles\\erin\\Documents"},
        {u"%userprofile%\\Bilder", u"D:\\Profiles\\erin\\Bilder"},
        {u"T:\\redirected\\erin", u"T:\\redirected\\erin"},
        {u"%SystemDrive%\\Users\\erin", u"C:\\Users\\erin"},
        {u"%USERPROFILE%\\%SystemDrive%", u"D:\\Profiles\\erin\\C:"},
        {u"%USERPROFILE%%USERPROFILE%", u"D:\\Profiles\\erinD:\\Profiles\\erin"},
        // Unknown variables and lone signs stay as they are.
        {u"%HOMEPATH%\\x", u"%HOMEPATH%\\x"},
        {u"100%\\x", u"100%\\x"},
        {u"%USERPROFILE", u"%USERPROFILE"},
        {u"%USERPROFILEX%", u"%USERPROFILEX%"},
        {u"", u""},
    };
    for (const ExpandCase& c : cases) {
        SCOPED_TRACE(Narrow(c.stored));
        Utf16Unit field[256];
        ASSERT_TRUE(
            ExpandUserFolderValue(c.stored.c_str(), profile.c_str(), AsciiUpper, ExpandTestVariable, field, 256));
        EXPECT_EQ(std::u16string(field), c.expanded);
    }
}

TEST(ExpandUserFolderValue, WhatDoesNotFitLeavesTheFieldEmpty)
{
    const std::u16string profile = u"D:\\Profiles\\erin";  // 16 units
    Utf16Unit field[20];                                   // 19 and the terminator
    EXPECT_TRUE(
        ExpandUserFolderValue(u"%USERPROFILE%\\ab", profile.c_str(), AsciiUpper, ExpandTestVariable, field, 20));
    EXPECT_EQ(std::u16string(field), u"D:\\Profiles\\erin\\ab");
    EXPECT_FALSE(
        ExpandUserFolderValue(u"%USERPROFILE%\\abc", profile.c_str(), AsciiUpper, ExpandTestVariable, field, 20));
    EXPECT_EQ(field[0], 0);
    EXPECT_FALSE(ExpandUserFolderValue(u"%SystemDrive%\\0123456789abcdefg", profile.c_str(), AsciiUpper,
                                       ExpandTestVariable, field, 20));
    EXPECT_EQ(field[0], 0);
}

}  // namespace
