/*
 * Checks the functions that judge and rewrite Windows paths purely as text: sorting a folder
 * argument by form, converting between plain and extended-length paths, comparing folders and
 * entries, and splitting off the last component. Most tests run a table of inputs and expected
 * results through one function, and none of them touches a disk. The two conversions share the
 * Convert helper, and one test feeds the plain result back through the other conversion to prove
 * that they are inverses for drive and share paths.
 */
#include "../product_name.h"
#include "path_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One argument and the form it must be sorted into: a folder below a root, an absolute path that
// is refused, or something that is not an absolute path at all.
struct ClassifyCase {
    std::u16string argument;
    FolderPathForm form;
};

// The form depends on the text alone. A drive path needs an ASCII letter, a colon and a separator,
// and a share path needs both server and share before anything can be below its root. Either slash
// counts as a separator.
TEST(ClassifyFolderPath, OnlyAPlainFolderBelowARootIsWalked)
{
    // Dots are judged by their place in a component: "a.b", ".x" and "..y" pass, while ".", ".."
    // and a component that ends in a dot or a blank are refused, also in the middle as in
    // "C:\q...\r".
    const ClassifyCase cases[] = {
        {u"C:\\Program Files\\" PRODUCT_NAME, FOLDER_BELOW_ROOT},
        {u"c:\\q", FOLDER_BELOW_ROOT},
        {u"C:\\q\\", FOLDER_BELOW_ROOT},
        {u"C:/Program Files/" PRODUCT_NAME, FOLDER_BELOW_ROOT},
        {u"C:\\\\q", FOLDER_BELOW_ROOT},
        {u"C:\\a.b\\.x\\..y\\q", FOLDER_BELOW_ROOT},
        {u"D:\\\xff31\xff36\\inst", FOLDER_BELOW_ROOT},
        {u"D:\\\xff0e\xff0e\\inst", FOLDER_BELOW_ROOT},  // fullwidth dots are letters like any other
        {u"\\\\server\\share\\q", FOLDER_BELOW_ROOT},
        {u"//server/share/q/sub", FOLDER_BELOW_ROOT},
        // Roots and paths the platform would change: refused, with a warning.
        {u"C:\\", FOLDER_NOT_PLAIN},
        {u"C:/", FOLDER_NOT_PLAIN},
        {u"C:\\\\", FOLDER_NOT_PLAIN},
        {u"\\\\server\\share", FOLDER_NOT_PLAIN},
        {u"\\\\server\\share\\", FOLDER_NOT_PLAIN},
        {u"C:\\.", FOLDER_NOT_PLAIN},
        {u"C:\\..", FOLDER_NOT_PLAIN},
        {u"C:\\q\\..", FOLDER_NOT_PLAIN},
        {u"C:\\q\\.", FOLDER_NOT_PLAIN},
        {u"C:\\q\\.\\", FOLDER_NOT_PLAIN},
        {u"C:\\q\\..\\r", FOLDER_NOT_PLAIN},
        {u"C:/q/../r", FOLDER_NOT_PLAIN},
        {u"C:\\q.", FOLDER_NOT_PLAIN},
        {u"C:\\q...\\r", FOLDER_NOT_PLAIN},
        {u"C:\\q \\r", FOLDER_NOT_PLAIN},
        {u"C:\\" PRODUCT_NAME " ", FOLDER_NOT_PLAIN},
        {u"\\\\server\\share\\..", FOLDER_NOT_PLAIN},
        // Nothing the walk could find: quoted, relative, device.
        {u"", FOLDER_NOT_ABSOLUTE},
        {u"C:", FOLDER_NOT_ABSOLUTE},
        {u"C:q", FOLDER_NOT_ABSOLUTE},
        {u"C:.", FOLDER_NOT_ABSOLUTE},
        {u"1:\\q", FOLDER_NOT_ABSOLUTE},
        {u"\\q", FOLDER_NOT_ABSOLUTE},
        {u"q", FOLDER_NOT_ABSOLUTE},
        {u".", FOLDER_NOT_ABSOLUTE},
        {u"..", FOLDER_NOT_ABSOLUTE},
        {u".\\q", FOLDER_NOT_ABSOLUTE},
        {u"\"C:\\q\"", FOLDER_NOT_ABSOLUTE},
        {u" C:\\q", FOLDER_NOT_ABSOLUTE},
        {u"\xff23:\\q", FOLDER_NOT_ABSOLUTE},  // a fullwidth drive letter is no drive
        {u"\\\\server", FOLDER_NOT_ABSOLUTE},
        {u"\\\\server\\", FOLDER_NOT_ABSOLUTE},
        {u"\\\\\\share\\q", FOLDER_NOT_ABSOLUTE},
        {u"\\\\server\\\\q", FOLDER_NOT_ABSOLUTE},
        {u"\\\\?\\C:\\q", FOLDER_NOT_ABSOLUTE},
        {u"\\\\.\\C:\\q", FOLDER_NOT_ABSOLUTE},
        {u"//?/C:/q", FOLDER_NOT_ABSOLUTE},
        {u"\\\\?\\UNC\\server\\share\\q", FOLDER_NOT_ABSOLUTE},
        {u"\\??\\C:\\q", FOLDER_NOT_ABSOLUTE},
    };
    for (const ClassifyCase& c : cases) {
        // Each unit is narrowed to one char, which garbles non-ASCII letters. That is enough for a
        // failure message, and the comparison itself uses the full units.
        std::string shown(c.argument.begin(), c.argument.end());
        EXPECT_EQ(ClassifyFolderPath(c.argument.c_str()), c.form) << shown;
    }
}

// A path, whether the conversion must succeed, and the text it must leave. For a refused path the
// result is the empty string.
struct ConvertCase {
    std::u16string path;
    bool converts;
    std::u16string result;
};

// Runs either conversion, since both share one signature, and returns what it wrote. The
// function's own answer goes to ok, so that a test can check it apart from the text.
std::u16string Convert(bool (*convert)(const char16_t*, char16_t*, size_t), const std::u16string& path, size_t capacity,
                       bool* ok)
{
    // The unit after the stated capacity is a guard: a conversion that writes its terminator one
    // place too far replaces the # and fails the check below.
    std::vector<char16_t> field(capacity + 1, u'#');
    *ok = convert(path.c_str(), field.data(), capacity);
    EXPECT_EQ(field[capacity], u'#') << "written past the field";
    // A field of capacity 0 holds nothing but the guard and has no terminator, so it is not read.
    return capacity > 0 ? std::u16string(field.data()) : u"";
}

// A path that already has the extended prefix keeps it and is not prefixed twice. Trailing
// separators go, except the one that makes "C:\" a root. Trailing dots stay, because with the
// prefix Windows takes the name literally.
TEST(MakeExtendedLengthPath, DriveAndUncFormsAndNothingElse)
{
    const ConvertCase cases[] = {
        {u"C:\\Program Files\\" PRODUCT_NAME, true, u"\\\\?\\C:\\Program Files\\" PRODUCT_NAME},
        {u"C:\\q\\", true, u"\\\\?\\C:\\q"},
        {u"C:\\q\\\\\\", true, u"\\\\?\\C:\\q"},
        {u"C:\\", true, u"\\\\?\\C:\\"},
        {u"C:\\name with dots...", true, u"\\\\?\\C:\\name with dots..."},
        {u"\\\\server\\share\\q", true, u"\\\\?\\UNC\\server\\share\\q"},
        {u"\\\\server\\share\\q\\", true, u"\\\\?\\UNC\\server\\share\\q"},
        {u"\\\\?\\C:\\q", true, u"\\\\?\\C:\\q"},
        {u"\\\\?\\C:\\q\\", true, u"\\\\?\\C:\\q"},
        {u"\\\\?\\UNC\\server\\share\\q", true, u"\\\\?\\UNC\\server\\share\\q"},
        {u"\\\\.\\C:\\q", false, u""},
        {u"\\\\server", false, u""},
        {u"C:q", false, u""},
        {u"q", false, u""},
        {u"", false, u""},
    };
    for (const ConvertCase& c : cases) {
        std::string shown(c.path.begin(), c.path.end());
        bool ok = false;
        // 300 units are ample for every row, so a false answer here comes from the form of the
        // path and not from its length.
        std::u16string extended = Convert(MakeExtendedLengthPath, c.path, 300, &ok);
        EXPECT_EQ(ok, c.converts) << shown;
        EXPECT_TRUE(extended == c.result) << shown;
    }
}

TEST(MakeExtendedLengthPath, LongestPathFitsExactly)
{
    // "\\?\" and a path of 32,762 units: 32,766 units and the terminator.
    std::u16string path = u"C:\\" + std::u16string(32759, u'f');
    // 4 units of prefix and 32,762 of path need 32,767 places with the terminator. One place fewer
    // must fail with an empty field, not with a path cut at the end, which would name another
    // file.
    for (size_t capacity : {size_t{32767}, size_t{32766}}) {
        bool ok = false;
        std::u16string extended = Convert(MakeExtendedLengthPath, path, capacity, &ok);
        EXPECT_EQ(ok, capacity == 32767);
        EXPECT_TRUE(extended == (ok ? u"\\\\?\\" + path : u""));
    }
    bool ok = false;
    // With capacity 0 the single unit in the field is the guard, so the function may not even
    // store a terminator on its way to failing.
    Convert(MakeExtendedLengthPath, u"\\\\s\\h\\q", 0, &ok);
    EXPECT_FALSE(ok);
}

// Both prefixes are dropped, and "UNC\" after them turns back into the two leading backslashes of
// a share. A path without a prefix passes unchanged.
TEST(MakePlainPath, UndoesTheExtendedAndDeviceForms)
{
    const ConvertCase cases[] = {
        {u"\\\\?\\C:\\Users\\q", true, u"C:\\Users\\q"},
        {u"\\\\?\\UNC\\server\\share\\q", true, u"\\\\server\\share\\q"},
        {u"\\\\.\\C:\\Users\\q", true, u"C:\\Users\\q"},
        {u"\\\\.\\UNC\\server\\share", true, u"\\\\server\\share"},
        {u"\\\\?\\C:\\", true, u"C:\\"},
        {u"\\\\?\\Volume{0}\\q", true, u"Volume{0}\\q"},
        {u"C:\\Users\\q", true, u"C:\\Users\\q"},
        {u"\\\\server\\share", true, u"\\\\server\\share"},
    };
    for (const ConvertCase& c : cases) {
        bool ok = false;
        std::u16string plain = Convert(MakePlainPath, c.path, 300, &ok);
        EXPECT_TRUE(ok);
        EXPECT_TRUE(plain == c.result);
        // Tells a drive or share path from other remainders. "Volume{0}\q" has neither a colon in
        // second place nor a leading backslash, so it is left out of the round trip.
        bool driveOrShare = plain.size() > 1 && (plain[1] == u':' || plain[0] == u'\\');
        // Only the "\\?\" form can come back to the same text: a path that began with "\\.\" would
        // return with "\\?\" in its place.
        if (c.path.compare(0, 4, u"\\\\?\\") == 0 && driveOrShare) {
            EXPECT_TRUE(Convert(MakeExtendedLengthPath, plain, 300, &ok) == c.path) << "round trip";
        }
    }
    bool ok = true;
    // "C:\long" is 7 units and needs 8 places with its terminator, so capacity 5 must give a
    // failure and an empty text.
    EXPECT_TRUE(Convert(MakePlainPath, u"\\\\?\\C:\\long", 5, &ok).empty());
    EXPECT_FALSE(ok);
    // A device path needs all four units of the prefix, in either slash. "\\?" stops one short,
    // "\\..\q" has a second dot where the separator belongs, and "\?\q" lacks a leading backslash.
    for (const char16_t* device : {u"\\\\?\\C:\\q", u"\\\\.\\C:\\q", u"//?/C:/q", u"\\\\?\\UNC\\s\\h"})
        EXPECT_TRUE(IsDevicePath(device));
    for (const char16_t* other : {u"C:\\q", u"\\\\server\\share", u"\\\\?", u"\\\\..\\q", u"\\?\\q", u""})
        EXPECT_FALSE(IsDevicePath(other));
}

// Folds a to z by subtracting 0x20, so 0x61 becomes 0x41. Everything else is returned as it is,
// which keeps the expected results independent of the system's case tables.
char16_t AsciiFold(char16_t unit)
{
    return unit >= u'a' && unit <= u'z' ? static_cast<char16_t>(unit - 0x20) : unit;
}

// Whether folder is the same as path or lies above it. The order matters: swapping the two turns a
// true row into a false one unless both name the same folder.
struct AncestorCase {
    std::u16string folder;
    std::u16string path;
    bool sameOrAbove;
};

TEST(IsSameOrAncestorFolder, WholeComponentsCaseIgnoredSeparatorsNotCounted)
{
    // "C:\Program Files" is a textual prefix of "C:\Program Files (x86)", but a blank follows it
    // there and not a separator, so the match would end inside a component. An empty text on
    // either side is related to nothing.
    const AncestorCase cases[] = {
        {u"C:\\Users", u"C:\\Users", true},
        {u"c:\\users", u"C:\\Users\\root\\Documents", true},
        {u"C:\\USERS\\", u"C:\\users\\root", true},
        {u"C:\\Users", u"C:\\Users\\", true},
        {u"C:\\Users\\\\", u"C:\\Users\\\\", true},
        {u"C:\\", u"C:\\Windows", true},
        {u"C:\\Program Files", u"C:\\Program Files (x86)", false},
        {u"C:\\Program Files (x86)", u"C:\\Program Files", false},
        {u"C:\\Use", u"C:\\Users", false},
        {u"C:\\Users\\root\\Documents", u"C:\\Users\\root", false},  // below is not above
        {u"C:\\Program Files\\" PRODUCT_NAME, u"C:\\Program Files", false},
        {u"D:\\Users", u"C:\\Users", false},
        {u"C:\\Users", u"", false},
        {u"", u"C:\\Users", false},
        {u"C:\\Users\\\x0418\x0432\x0430\x043d", u"C:\\Users\\\x0418\x0432\x0430\x043d\\Desktop", true},
        {u"C:\\\xff35sers", u"C:\\Users", false},  // a fullwidth letter is another letter
    };
    for (const AncestorCase& c : cases) {
        std::string shown(c.folder.begin(), c.folder.end());
        shown += " | " + std::string(c.path.begin(), c.path.end());
        // The fold is handed in by the caller, so the function's idea of equal letters is exactly
        // that of AsciiFold.
        EXPECT_EQ(IsSameOrAncestorFolder(c.folder.c_str(), c.path.c_str(), AsciiFold), c.sameOrAbove) << shown;
    }
}

// Gives a literal its length, which the name functions take beside the pointer. It stops at the
// first zero unit, so a name with a zero inside has to be built with an explicit length.
std::u16string Counted(const char16_t* text)
{
    return std::u16string(text);
}

TEST(IsJoinableName, DotsAndSeparatorsAreNeverJoined)
{
    // Joined to a folder, these would name the folder itself, its parent or something deeper than
    // one level.
    for (const char16_t* name : {u"", u".", u"..", u"a\\b", u"..\\..\\Users", u"a/b", u"\\", u"/"}) {
        std::u16string n = Counted(name);
        EXPECT_FALSE(IsJoinableName(n.data(), n.size()));
        // Refused names are not all dot names: only "." and ".." are, while the empty name and
        // those with a separator fail for another reason.
        EXPECT_EQ(IsDotName(n.data(), n.size()), n == u"." || n == u"..");
    }
    // Look-alikes of dots and slashes are ordinary letters here. "name." and "name " are accepted
    // too, although ClassifyFolderPath refuses components that end so.
    for (const char16_t* name : {u"a", u"...", u".x", u"..x", u"x.", u"\xff0e\xff0e\xff3c\xff0e\xff0e\xff3cUsers",
                                 u"x\x2216y", u"x\x2215y", u"name.", u"name "}) {
        std::u16string n = Counted(name);
        EXPECT_TRUE(IsJoinableName(n.data(), n.size()));
        EXPECT_FALSE(IsDotName(n.data(), n.size()));
    }
    // A listed name is counted: what follows it in the listing is no part of it,
    // and a zero unit inside it would cut it when the system reads it.
    std::u16string withTail = u"a.txt\\..";
    // Five units are "a.txt". Reading on to the "\.." behind them would wrongly refuse the name.
    EXPECT_TRUE(IsJoinableName(withTail.data(), 5));
    EXPECT_TRUE(IsDotName(u"..x", 2));
    // The explicit length 3 keeps the zero unit and the b, whereas building from the bare literal
    // would stop after the a.
    std::u16string withZero(u"a\0b", 3);
    EXPECT_FALSE(IsJoinableName(withZero.data(), withZero.size()));
}

// The entry must be the folder, a separator and the name with nothing before, between or after,
// and upper and lower case differ.
TEST(IsPathOfEntry, FolderOneSeparatorAndTheNameExactly)
{
    // A root already ends in its separator, so "\\?\C:\" and "lib" give "\\?\C:\lib" without a
    // second one. For other folders exactly one is expected, and "app\\lib" does not match.
    struct Case {
        std::u16string entry, folder, name;
        bool matches;
    } cases[] = {
        {u"\\\\?\\C:\\app\\lib", u"\\\\?\\C:\\app", u"lib", true},
        {u"\\\\?\\C:\\lib", u"\\\\?\\C:\\", u"lib", true},
        {u"\\\\?\\C:\\app\\Lib", u"\\\\?\\C:\\app", u"lib", false},
        {u"\\\\?\\C:\\app\\lib\\x", u"\\\\?\\C:\\app", u"lib", false},
        {u"\\\\?\\C:\\app\\li", u"\\\\?\\C:\\app", u"lib", false},
        {u"\\\\?\\C:\\appx\\lib", u"\\\\?\\C:\\app", u"lib", false},
        {u"\\\\?\\C:\\app\\\\lib", u"\\\\?\\C:\\app", u"lib", false},
        {u"\\\\?\\D:\\Docs", u"\\\\?\\C:\\app", u"Docs", false},
        {u"\\\\?\\C:\\app\\", u"\\\\?\\C:\\app", u"", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsPathOfEntry(c.entry.c_str(), c.folder.c_str(), c.name.data(), c.name.size()), c.matches)
            << std::string(c.entry.begin(), c.entry.end());
    }
}

TEST(IsPathOfNamedEntry, TheNameComparedThroughTheFold)
{
    // The return type is spelled out because unit - 0x20 is computed as an int, and the lambda
    // would otherwise return int.
    auto fold = [](char16_t unit) -> char16_t { return unit >= u'a' && unit <= u'z' ? unit - 0x20 : unit; };
    const std::u16string small = ProductNameInCase<char16_t>(false), capitals = ProductNameInCase<char16_t>(true);
    struct Case {
        std::u16string entry, folder, name;
        bool matches;
    } cases[] = {
        {u"\\\\?\\C:\\app\\" PRODUCT_NAME, u"\\\\?\\C:\\app", small, true},
        {u"\\\\?\\C:\\" PRODUCT_NAME, u"\\\\?\\C:\\", capitals, true},
        // The folder's part is the other handle's, compared exactly.
        {u"\\\\?\\C:\\App\\" PRODUCT_NAME, u"\\\\?\\C:\\app", kProductName, false},
        {u"\\\\?\\C:\\app\\" PRODUCT_NAME "2", u"\\\\?\\C:\\app", small, false},
        {u"\\\\?\\C:\\app\\" + small.substr(0, small.size() - 1), u"\\\\?\\C:\\app", small, false},
        {u"\\\\?\\C:\\app\\Other\\" PRODUCT_NAME, u"\\\\?\\C:\\app", small, false},
        {u"\\\\?\\unix\\home\\" PRODUCT_NAME, u"\\\\?\\C:\\app", kProductName, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsPathOfNamedEntry(c.entry.c_str(), c.folder.c_str(), c.name.data(), c.name.size(), fold), c.matches)
            << std::string(c.entry.begin(), c.entry.end());
    }
}

// The split works on extended-length paths only, so the plain "C:\q" is refused although it has a
// last component.
TEST(SplitLastComponent, ParentAndNameOfAPathBelowARoot)
{
    // The parent of an entry directly below a root keeps its trailing backslash, as in "\\?\C:\",
    // because without it the text would no longer name the root. A deeper parent ends without one.
    struct Case {
        std::u16string path;
        bool split;
        std::u16string parent, name;
    } cases[] = {
        {u"\\\\?\\C:\\Program Files\\" PRODUCT_NAME, true, u"\\\\?\\C:\\Program Files", kProductName},
        {u"\\\\?\\C:\\" PRODUCT_NAME, true, u"\\\\?\\C:\\", kProductName},
        {u"\\\\?\\UNC\\server\\share\\q", true, u"\\\\?\\UNC\\server\\share\\", u"q"},
        {u"\\\\?\\UNC\\server\\share\\a\\q", true, u"\\\\?\\UNC\\server\\share\\a", u"q"},
        {u"\\\\?\\T:\\a\\\x041f\x0440\x043e\x0433", true, u"\\\\?\\T:\\a", u"\x041f\x0440\x043e\x0433"},
        // A root, a trailing separator or another form has no last component to split off.
        {u"\\\\?\\C:\\", false, u"", u""},
        {u"\\\\?\\C:\\q\\", false, u"", u""},
        {u"\\\\?\\UNC\\server\\share", false, u"", u""},
        {u"\\\\?\\UNC\\server\\share\\", false, u"", u""},
        {u"\\\\?\\UNC\\server", false, u"", u""},
        {u"C:\\q", false, u"", u""},
        {u"\\\\?\\C:q", false, u"", u""},
    };
    for (const Case& c : cases) {
        // 40 units with a stated capacity of 39 leave the last one as a guard.
        std::vector<char16_t> field(40, u'#');
        const char16_t* name = nullptr;
        EXPECT_EQ(SplitLastComponent(c.path.c_str(), field.data(), 39, &name), c.split)
            << std::string(c.path.begin(), c.path.end());
        // This holds for refused paths as well: the parent expected there is "", so a failing call
        // must leave a terminated, empty field.
        EXPECT_TRUE(std::u16string(field.data()) == c.parent) << std::string(c.path.begin(), c.path.end());
        // The name is checked only after a successful split; nothing is expected of the pointer
        // otherwise.
        if (c.split) {
            EXPECT_TRUE(name != nullptr && std::u16string(name) == c.name) << std::string(c.path.begin(), c.path.end());
        }
        EXPECT_EQ(field[39], u'#');
    }
    // A parent that does not fit leaves the field empty.
    std::vector<char16_t> small(8, u'#');
    const char16_t* name = nullptr;
    // The parent "\\?\C:\abc" is 10 units long and cannot go into 8.
    EXPECT_FALSE(SplitLastComponent(u"\\\\?\\C:\\abc\\q", small.data(), 8, &name));
    EXPECT_EQ(small[0], u'\0');
}

}  // namespace
