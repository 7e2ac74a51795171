/*
 * Checks the text rules an installer applies before it writes anything: turning a picked folder
 * into the product's own folder or a reason to refuse it, reading the command line, comparing
 * version numbers, and accepting or refusing a file path from a record. Each function is tested on
 * its own, mostly with a table of inputs and exact results. Folder and command line fit together
 * in one respect: the line reader hands the folder over verbatim, with its quotes and blanks, and
 * it is the folder check that refuses those.
 */
#include "../product_name.h"
#include "setup_folder.h"
#include "setup_line.h"
#include "setup_record.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A picked text, the verdict on it and the folder that must result. Rows with a refusal leave the
// last field empty, and the test then expects the output buffer to be untouched.
struct FolderCase {
    std::u16string picked;
    FolderVerdict verdict;
    std::u16string folder;  // when usable
};

std::u16string Repeated(char16_t unit, size_t count)
{
    // Parentheses matter here: braces would make a string of the two units count and unit.
    return std::u16string(count, unit);
}

// An accepted folder gets backslashes for slashes, loses its trailing separators and gains the
// product's name, unless its last component already is that name in any case, which then stays as
// typed.
TEST(MakeInstallFolder, APickedFolderBecomesTheProductsOwnOrIsRefused)
{
    // The folder with "\" and the product's name, then "\starter.exe" (12): below 260 when the folder
    // is at most 247 units with the product's part (238 + 9 with this name).
    const std::u16string longest = u"C:\\" + Repeated(u'a', 247 - 3 - 1 - std::u16string(kProductName).size());
    const std::u16string capitals = ProductNameInCase<char16_t>(true);
    // Several rules can touch one text, and the rows fix which verdict wins. "C:\\" with doubled
    // separators is a root and not an empty part, and ".." is a dot part and not a trailing dot.
    const FolderCase cases[] = {
        {u"C:\\Apps", FOLDER_USABLE, u"C:\\Apps\\" PRODUCT_NAME},
        {u"C:\\Apps\\\\", FOLDER_USABLE, u"C:\\Apps\\" PRODUCT_NAME},
        {u"C:/My Apps/", FOLDER_USABLE, u"C:\\My Apps\\" PRODUCT_NAME},
        {u"d:\\Tools\\" + capitals, FOLDER_USABLE, u"d:\\Tools\\" + capitals},
        {u"C:\\" PRODUCT_NAME " Apps", FOLDER_USABLE, u"C:\\" PRODUCT_NAME " Apps\\" PRODUCT_NAME},
        {u"C:\\My~Apps", FOLDER_USABLE, u"C:\\My~Apps\\" PRODUCT_NAME},
        {u"C:\\My;Apps", FOLDER_USABLE, u"C:\\My;Apps\\" PRODUCT_NAME},
        {u"C:\\PROGRA~2", FOLDER_USABLE, u"C:\\PROGRA~2\\" PRODUCT_NAME},
        {u"C:\\a.b\\.x\\..y", FOLDER_USABLE, u"C:\\a.b\\.x\\..y\\" PRODUCT_NAME},
        {u"C:\\\x041f\x0440\x043e", FOLDER_USABLE, u"C:\\\x041f\x0440\x043e\\" PRODUCT_NAME},
        {longest, FOLDER_USABLE, longest + u"\\" PRODUCT_NAME},
        {longest + u"b", FOLDER_TOO_LONG, u""},
        {u"", FOLDER_NOT_GIVEN, u""},
        {u"\"C:\\My Apps\"", FOLDER_QUOTED, u""},
        {u"\"C:\\My Apps", FOLDER_QUOTED, u""},
        {u" C:\\Apps", FOLDER_LEADING_BLANK, u""},
        {u"Apps", FOLDER_NOT_FULL_PATH, u""},
        {u"C:Apps", FOLDER_NOT_FULL_PATH, u""},
        {u"\\Apps", FOLDER_NOT_FULL_PATH, u""},
        {u"\\\\server\\share\\Apps", FOLDER_NOT_FULL_PATH, u""},
        {u"\\\\?\\C:\\Apps", FOLDER_NOT_FULL_PATH, u""},
        {u"1:\\Apps", FOLDER_NOT_FULL_PATH, u""},
        {u"C:", FOLDER_NOT_FULL_PATH, u""},
        {u"C:\\", FOLDER_ROOT, u""},
        {u"C:/", FOLDER_ROOT, u""},
        {u"C:\\\\", FOLDER_ROOT, u""},
        {u"C:\\%USERNAME%", FOLDER_PERCENT, u""},
        {u"C:\\100%", FOLDER_PERCENT, u""},
        {u"C:\\a*b", FOLDER_BAD_CHARACTER, u""},
        {u"C:\\a?b", FOLDER_BAD_CHARACTER, u""},
        {u"C:\\a<b", FOLDER_BAD_CHARACTER, u""},
        {u"C:\\a|b", FOLDER_BAD_CHARACTER, u""},
        {u"C:\\a:b", FOLDER_BAD_CHARACTER, u""},
        {u"C:\\a\tb", FOLDER_BAD_CHARACTER, u""},
        {u"C:\\a\\\\b", FOLDER_EMPTY_PART, u""},
        {u"C:\\a\\..\\b", FOLDER_DOT_PART, u""},
        {u"C:\\.\\b", FOLDER_DOT_PART, u""},
        {u"C:\\Apps\\..", FOLDER_DOT_PART, u""},
        {u"C:\\Dots\\" PRODUCT_NAME ".", FOLDER_TRAILING_DOT, u""},
        {u"C:\\Apps.", FOLDER_TRAILING_DOT, u""},
        {u"C:\\Blank \\Apps", FOLDER_TRAILING_DOT, u""},
        {u"C:\\Apps ", FOLDER_TRAILING_DOT, u""},
    };
    for (const FolderCase& c : cases) {
        SCOPED_TRACE(std::string(c.picked.begin(), c.picked.end()));
        // The marker text shows whether a refusal wrote to the buffer. A caller may thus keep its
        // former folder there when the new one is refused.
        char16_t folder[kInstallFolderCapacity] = u"unchanged";
        EXPECT_EQ(MakeInstallFolder(c.picked.c_str(), false, 0, folder, kInstallFolderCapacity), c.verdict);
        EXPECT_EQ(std::u16string(folder), c.verdict == FOLDER_USABLE ? c.folder : u"unchanged");
        // The key must be empty exactly for the usable verdict, so that a refusal cannot reach the
        // user without a reason.
        EXPECT_NE(std::u16string(FolderVerdictKey(c.verdict)).empty(), c.verdict != FOLDER_USABLE);
    }
}

// The second argument switches this rule on: the same three folders are usable in the table above,
// where it is false.
TEST(MakeInstallFolder, EntriesThatNameTheFolderRefuseTildeAndSemicolon)
{
    for (const char16_t* picked : {u"C:\\My~Apps", u"C:\\My;Apps", u"C:\\PROGRA~2"}) {
        char16_t folder[kInstallFolderCapacity];
        EXPECT_EQ(MakeInstallFolder(picked, true, 0, folder, kInstallFolderCapacity), FOLDER_SPLITS_CLASS_PATH);
    }
    char16_t folder[kInstallFolderCapacity];
    // A blank in the folder is still accepted under the stricter rule.
    EXPECT_EQ(MakeInstallFolder(u"C:\\My Apps", true, 0, folder, kInstallFolderCapacity), FOLDER_USABLE);
}

TEST(MakeInstallFolder, TheLongestFileBelowTheFolderBoundsIt)
{
    // C:\ and a's, then "\" and the product's name: 212 units; with a file path of 47 units 259 is
    // reached (200 a's with this name).
    const std::u16string picked = u"C:\\" + Repeated(u'a', 212 - 3 - 1 - std::u16string(kProductName).size());
    char16_t folder[kInstallFolderCapacity];
    // 212 + 47 is 259, the last length below 260, and 212 + 48 reaches 260. The third argument
    // therefore lowers the limit on the folder when the longest file needs more room than
    // starter.exe.
    EXPECT_EQ(MakeInstallFolder(picked.c_str(), false, 47, folder, kInstallFolderCapacity), FOLDER_USABLE);
    EXPECT_EQ(MakeInstallFolder(picked.c_str(), false, 48, folder, kInstallFolderCapacity), FOLDER_TOO_LONG);
}

// A whole command line, program name included, and what must be read from it. The flags are
// independent: a line can be both silent and invalid.
struct LineCase {
    std::u16string line;
    bool folderGiven;
    std::u16string folder;
    bool allowDowngrade, silent, invalid;
};

// Everything behind "/D=" belongs to the folder, so that switch has to come last. It counts only
// in capitals and at the start of an argument, whereas /S and /ALLOWDOWNGRADE are read in either
// case.
TEST(ReadSetupLine, TheFolderIsWhatFollowsDEqualsToTheEnd)
{
    // In "/S /D=C:\x /ALLOWDOWNGRADE" the folder becomes "C:\x /ALLOWDOWNGRADE", the downgrade
    // stays off and the line is invalid, since a switch was swallowed. "C:\My Apps/x" is valid
    // because no blank stands before its slash. A "/D=" inside the quoted program name is not a
    // switch.
    const LineCase cases[] = {
        {u"\"C:\\t\\setup.exe\"", false, u"", false, false, false},
        {u"\"C:\\t\\setup.exe\" /S", false, u"", false, true, false},
        {u"\"C:\\t\\setup.exe\" /S /D=C:\\My Apps", true, u"C:\\My Apps", false, true, false},
        {u"setup.exe /S /D=C:\\My Apps ", true, u"C:\\My Apps ", false, true, false},
        {u"setup.exe /S /D=", true, u"", false, true, false},
        {u"setup.exe /S /D= C:\\x", true, u" C:\\x", false, true, false},
        {u"setup.exe /S /D=\"C:\\My Apps\"", true, u"\"C:\\My Apps\"", false, true, false},
        {u"setup.exe /S \"/D=C:\\My Apps\"", true, u"\"/D=C:\\My Apps\"", false, true, false},
        {u"setup.exe /ALLOWDOWNGRADE /S", false, u"", true, true, false},
        {u"setup.exe /S /allowdowngrade /D=C:\\x", true, u"C:\\x", true, true, false},
        {u"setup.exe /S /D=C:\\x /ALLOWDOWNGRADE", true, u"C:\\x /ALLOWDOWNGRADE", false, true, true},
        {u"setup.exe /ALLOWDOWNGRADEX", false, u"", false, false, true},
        {u"setup.exe \"x /D=C:\\y\" /S", false, u"", false, true, true},
        {u"setup.exe x/D=C:\\y", false, u"", false, false, true},
        {u"\"C:\\a /D=b\\setup.exe\" /S", false, u"", false, true, false},
        {u"setup.exe /d=C:\\x", false, u"", false, false, true},
        // Silent however NSIS or a deployment tool spells it; every other switch refused.
        {u"setup.exe /s", false, u"", false, true, false},
        {u"setup.exe \"/S\"  ", false, u"", false, true, false},
        {u"setup.exe /S/D=C:\\x", false, u"", false, false, true},
        {u"setup.exe /SS", false, u"", false, false, true},
        {u"setup.exe -s", false, u"", false, false, true},
        {u"setup.exe /quiet", false, u"", false, false, true},
        {u"setup.exe /silent", false, u"", false, false, true},
        {u"setup.exe /VERYSILENT", false, u"", false, false, true},
        {u"setup.exe /S /NCRC", false, u"", false, true, true},
        {u"setup.exe /?", false, u"", false, false, true},
        {u"setup.exe \"\"", false, u"", false, false, true},
        {u"setup.exe /D=C:\\x /S", true, u"C:\\x /S", false, false, true},
        {u"setup.exe /S /D=C:\\My Apps/x", true, u"C:\\My Apps/x", false, true, false},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(std::string(c.line.begin(), c.line.end()));
        SetupLine read = ReadSetupLine(c.line.c_str());
        EXPECT_EQ(read.folderGiven, c.folderGiven);
        // The folder is looked at only when one was given. "/D=" with nothing behind it counts as
        // given and empty, which differs from no folder at all.
        EXPECT_EQ(std::u16string(read.folderGiven ? read.folder : u""), c.folder);
        EXPECT_EQ(read.allowDowngrade, c.allowDowngrade);
        EXPECT_EQ(read.silent, c.silent);
        EXPECT_EQ(read.invalid, c.invalid);
    }
}

// Components are compared as numbers, so 1.10 is above 1.9, and 2.0 equals 2.0.0.0. A text that is
// not purely dotted numbers counts as zero as a whole: "1.0-beta" equals "0.0", and "0.1" is above
// "x".
TEST(CompareVersions, NumbersCompareOneByOneAndMissingOnesAreZero)
{
    struct VersionCase {
        const char16_t *a, *b;
        int order;
    };
    const VersionCase cases[] = {
        {u"2.0", u"1.0.0", 1},    {u"1.0", u"2.0", -1}, {u"2.0", u"2.0.0.0", 0}, {u"1.10", u"1.9", 1},
        {u"1.2.3", u"1.2.4", -1}, {u"10", u"9.9.9", 1}, {u"1.0.0", u"1", 0},     {u"x", u"0", 0},
        {u"1.0-beta", u"0.0", 0}, {u"", u"0", 0},       {u"1..2", u"0", 0},      {u"0.1", u"x", 1},
    };
    for (const VersionCase& c : cases) {
        EXPECT_EQ(CompareVersions(c.a, c.b), c.order) << std::string(c.a, c.a + 4) << " " << std::string(c.b, c.b + 2);
        // Swapping the arguments must turn the sign around, and equal versions must stay 0 both
        // ways.
        EXPECT_EQ(CompareVersions(c.b, c.a), -c.order);
    }
}

}  // namespace

// A record is read from a folder others can write to: a path that could
// reach outside the install folder, or name another file than it reads, is
// never taken.
TEST(IsRecordedPath, OnlyPathsThatStayInsideTheFolderAreTaken)
{
    // The longest path taken and the first one refused, one unit apart.
    const std::u16string longest(259, u'a'), tooLong(260, u'a');
    // Stricter than a picked folder in its separators: a slash is refused here, not converted. A
    // colon anywhere is refused, which covers drive paths and named streams alike. A leading
    // blank, on the other hand, is taken, while a component ending in a blank or a dot is not.
    const struct {
        std::u16string path;
        bool taken;
    } cases[] = {
        {u"starter.exe", true},
        {u"lib\\app.jar", true},
        {u"jre\\bin\\server\\jvm.dll", true},
        {u" lead", true},
        {u"\u0416\u5b57\\\u00e9.jar", true},
        {longest, true},
        {tooLong, false},
        {u"", false},
        {u"\\lib\\app.jar", false},
        {u"lib\\", false},
        {u"lib\\\\app.jar", false},
        {u"..\\other.txt", false},
        {u"lib\\..\\..\\other.txt", false},
        {u".\\app.jar", false},
        {u"lib\\..", false},
        {u"C:\\Windows\\win.ini", false},
        {u"C:other.txt", false},
        {u"app.jar:stream", false},
        {u"lib/app.jar", false},
        {u"lib\\*.jar", false},
        {u"lib\\app.jar.", false},
        {u"lib \\app.jar", false},
        {u"lib\\app\tjar", false},
        {u"lib\\app.jar\r", false},
        {u"\\\\server\\share\\x", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path.begin(), c.path.end()));
        EXPECT_EQ(IsRecordedPath(c.path.c_str()), c.taken);
    }
}
