/*
 * Checks the text handling behind starting a program from one argument: splitting it into class
 * path entries and a command, joining the entries with an earlier class path, picking out the
 * program's name, and wording the message when the start fails. The functions under test work on
 * zero-terminated UTF-16 text in fields of a given capacity, which counts the terminator. The
 * tests therefore probe lengths just below, at and above the limit, and what a field holds after a
 * refusal. Small helpers own the buffers and hand back strings, so that the tables compare plain
 * values.
 */
#include "launch.h"
#include "product.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace std::string_literals;

namespace {

// The starter's fields: as long as an environment variable may be.
const size_t kField = kLongestText;

// Owns copies of both parts, because the buffers they were split into end with RunSplit.
struct Split {
    SplitResult result;
    std::u16string entries;
    std::u16string command;
};

Split RunSplit(const std::u16string& argument)
{
    // Filled with # so that an empty entries part, as in "~java Main", passes only if the call
    // writes the terminator itself.
    std::vector<char16_t> entries(kField, u'#');
    std::vector<char16_t> command(kField, 0);
    Split split;
    split.result = SplitLaunchArgument(argument.c_str(), entries.data(), kField, command.data(), kField);
    // Assigning from the pointer copies up to the first zero unit, so units behind the terminator
    // are not compared.
    split.entries = entries.data();
    split.command = command.data();
    return split;
}

struct SplitCase {
    const char* what;
    std::u16string argument;
    SplitResult result;
    std::u16string entries;
    std::u16string command;
};

TEST(SplitLaunchArgument, SplitsAtTheFirstTilde)
{
    // "a.jar~" and "a.jar;b.jar" both give an empty command; only the result tells a trailing
    // tilde from a missing one.
    const SplitCase cases[] = {
        {"plain", u"a.jar~java Main", SPLIT_AT_SEPARATOR, u"a.jar", u"java Main"},
        {"several entries", u"a.jar;b.jar~java Main", SPLIT_AT_SEPARATOR, u"a.jar;b.jar", u"java Main"},
        {"leading tilde", u"~java Main", SPLIT_AT_SEPARATOR, u"", u"java Main"},
        {"two tildes", u"a~b~c", SPLIT_AT_SEPARATOR, u"a", u"b~c"},
        {"trailing tilde", u"a.jar~", SPLIT_AT_SEPARATOR, u"a.jar", u""},
        {"tilde alone", u"~", SPLIT_AT_SEPARATOR, u"", u""},
        {"blanks next to the tilde stay", u"a.jar ~ java", SPLIT_AT_SEPARATOR, u"a.jar ", u" java"},
        {"quotes stay", u"\"C:\\a b\\x.jar\"~\"C:\\j k\\java.exe\" M", SPLIT_AT_SEPARATOR, u"\"C:\\a b\\x.jar\"",
         u"\"C:\\j k\\java.exe\" M"},
        {"fullwidth tilde does not split", u"C:\\lib\\x\xff5eT:\\evil.exe~java", SPLIT_AT_SEPARATOR,
         u"C:\\lib\\x\xff5eT:\\evil.exe", u"java"},
        {"wave dash and swung dash do not split",
         u"a\x301c"
         u"b\x2053"
         u"c~d",
         SPLIT_AT_SEPARATOR,
         u"a\x301c"
         u"b\x2053"
         u"c",
         u"d"},
        {"a unit whose low byte is 0x7E does not split", u"\x307e\x017e~x", SPLIT_AT_SEPARATOR, u"\x307e\x017e", u"x"},
        {"katakana mi stays whole", u"\x30df.jar~x", SPLIT_AT_SEPARATOR, u"\x30df.jar", u"x"},
        {"surrogate pairs on both sides", u"\xd83d\xde00~\xd840\xdc0b", SPLIT_AT_SEPARATOR, u"\xd83d\xde00",
         u"\xd840\xdc0b"},
        {"no tilde", u"a.jar;b.jar", SPLIT_NO_SEPARATOR, u"a.jar;b.jar", u""},
        {"only a fullwidth tilde",
         u"a\xff5e"
         u"b",
         SPLIT_NO_SEPARATOR,
         u"a\xff5e"
         u"b",
         u""},
        {"empty argument", u"", SPLIT_NO_SEPARATOR, u"", u""},
    };
    for (const SplitCase& c : cases) {
        Split split = RunSplit(c.argument);
        EXPECT_EQ(split.result, c.result) << c.what;
        EXPECT_TRUE(split.entries == c.entries) << c.what;
        EXPECT_TRUE(split.command == c.command) << c.what;
    }
}

TEST(SplitLaunchArgument, LeavesTheArgumentAsItWas)
{
    const std::u16string argument = u"a~b~c";
    // Compared as a string of 5 units, so a zero written over the tilde would show as a difference
    // instead of ending the text early.
    std::u16string copy = argument;
    RunSplit(copy);
    EXPECT_TRUE(copy == argument);
}

TEST(SplitLaunchArgument, PartBoundaries)
{
    // Each part fits up to 32,766 units; any longer leaves both fields empty.
    for (size_t length : {32765u, 32766u, 32767u, 40000u}) {
        // 32,766 units and the terminator make 32,767, which these expectations need kField to be.
        bool fits = length <= 32766;
        std::u16string text(length, u'e');
        Split entries = RunSplit(text + u"~cmd");
        Split alone = RunSplit(text);
        // Here the short entries part "a" would fit by itself, but it must be cleared as well when
        // the command is too long, so that no half of a split is left to use.
        Split command = RunSplit(u"a~" + text);
        EXPECT_EQ(entries.result, fits ? SPLIT_AT_SEPARATOR : SPLIT_TOO_LONG) << length;
        EXPECT_TRUE(entries.entries == (fits ? text : u"")) << length;
        EXPECT_TRUE(entries.command == (fits ? u"cmd" : u"")) << length;
        EXPECT_EQ(alone.result, fits ? SPLIT_NO_SEPARATOR : SPLIT_TOO_LONG) << length;
        EXPECT_EQ(command.result, fits ? SPLIT_AT_SEPARATOR : SPLIT_TOO_LONG) << length;
        EXPECT_TRUE(command.entries == (fits ? u"a" : u"")) << length;
        EXPECT_TRUE(command.command == (fits ? text : u"")) << length;
    }
}

// Blank means the units 0x0001 to 0x0020 only. The ideographic space U+3000 and the no-break space
// U+00A0 therefore count as a name, although they look empty.
TEST(NamesAProgram, BlanksAndControlUnitsNameNothing)
{
    for (const char16_t* none : {u"", u" ", u"\t \t", u"\x0001\x0020\r\n"})
        EXPECT_FALSE(NamesAProgram(none));
    for (const char16_t* some : {u"x", u"  javaw.exe", u" \x3000", u"\xd83d\xde00", u"\x00a0"})
        EXPECT_TRUE(NamesAProgram(some));
}

struct ComposeCase {
    std::u16string entries;
    std::u16string previous;
    std::u16string composed;
};

TEST(ComposeClassPath, PutsEntriesAndOneSemicolonInFront)
{
    // The semicolon is added even when one side or both are empty, and semicolons or blanks
    // already in the parts are kept: "a.jar;b.jar" and "x;;y;" give "a.jar;b.jar;x;;y;".
    const ComposeCase cases[] = {
        {u"a.jar", u"", u"a.jar;"},
        {u"a.jar", u"old.jar", u"a.jar;old.jar"},
        {u"", u"old.jar", u";old.jar"},
        {u"", u"", u";"},
        {u"a.jar;b.jar", u"x;;y;", u"a.jar;b.jar;x;;y;"},
        {u" a.jar ", u" old ", u" a.jar ; old "},
        {u"C:\\\x0418\x0432\x0430\x043d\\a.jar", u"\x4e2d\\\xd83d\xde00.jar",
         u"C:\\\x0418\x0432\x0430\x043d\\a.jar;\x4e2d\\\xd83d\xde00.jar"},
    };
    for (const ComposeCase& c : cases) {
        std::vector<char16_t> field(kField);
        // The entries must be in the field before the call, since ComposeClassPath extends that
        // text in place.
        CopyText(field.data(), kField, c.entries.c_str());
        EXPECT_TRUE(ComposeClassPath(field.data(), kField, c.previous.c_str()));
        EXPECT_TRUE(std::u16string(field.data()) == c.composed);
    }
}

TEST(ComposeClassPath, ComposedValueBoundaries)
{
    // entries + ";" + previous of 32,765, 32,766 and 32,767 units, split three ways.
    for (size_t total : {32765u, 32766u, 32767u}) {
        // The last split, total - 1, leaves the previous value empty. Even for a total of 32,767
        // the entries are then 32,766 units, so CopyText still fits them and only the semicolon is
        // too much.
        for (size_t entriesLength : {size_t{0}, size_t{100}, total - 1}) {
            std::u16string entries(entriesLength, u'e');
            // One unit of the total is the semicolon: for 32,766 with 100 entry units, the
            // previous value gets 32,665.
            std::u16string previous(total - 1 - entriesLength, u'p');
            std::vector<char16_t> field(kField);
            CopyText(field.data(), kField, entries.c_str());
            bool fits = ComposeClassPath(field.data(), kField, previous.c_str());
            EXPECT_EQ(fits, total <= 32766) << total << "/" << entriesLength;
            // On a refusal the entries stay in the field unchanged, with no semicolon added,
            // whereas SplitLaunchArgument clears its fields.
            EXPECT_TRUE(std::u16string(field.data()) == (fits ? entries + u";" + previous : entries))
                << total << "/" << entriesLength;
        }
    }
}

// The English patterns of the starter's table.
const std::u16string kFailurePattern = u"{product} could not start this program:\r\n\r\n{command}\r\n\r\n{reason}";
// Differs from the pattern above only in its last line. Both {reason} and {number} are filled from
// the same argument of ComposeStarterText, so the caller picks the pattern that suits the text it
// passes.
const std::u16string kNumberPattern = u"{product} could not start this program:\r\n\r\n{command}\r\n\r\nError {number}";
// The empty u"" in front makes the joined literal UTF-16 even if PRODUCT_NAME has no prefix of its
// own.
const std::u16string kFailurePrefix = u"" PRODUCT_NAME " could not start this program:\r\n\r\n";

// Runs one pattern through ComposeStarterText in a field of exactly the given capacity and returns
// the message. Whether it fitted comes back through fits.
std::u16string Compose(const std::u16string& pattern, const std::u16string& command, const std::u16string& reason,
                       size_t capacity, bool* fits)
{
    // Holds the pattern without a terminator, so the length passed along is the only thing that
    // marks its end.
    std::vector<char16_t> units(pattern.begin(), pattern.end());
    // One unit more than the call is told about serves as the guard, and it keeps the field
    // non-empty at capacity 0.
    std::vector<char16_t> field(capacity + 1, u'#');
    *fits = ComposeStarterText({units.data(), units.size()}, command.c_str(), reason.c_str(), field.data(), capacity);
    EXPECT_EQ(field[capacity], u'#') << "written past the field";
    // At capacity 0 the field holds only the guard and no terminator, so reading it as a string
    // would run past its end.
    return capacity > 0 ? std::u16string(field.data()) : u"";
}

// The failure text as the starter makes it: the reason trimmed, and its own
// form when Windows has one; else the error's number in its place and the
// form that names the number.
std::u16string ComposeFailure(const std::u16string& command, const std::u16string& reason, unsigned long error,
                              size_t capacity, bool* fits)
{
    std::vector<char16_t> trimmed(reason.begin(), reason.end());
    // The added zeros end the text for TrimReason and leave room for a number: the largest,
    // 4294967295, takes 10 digits and a terminator.
    trimmed.resize(reason.size() + 24, 0);
    // Trimming has to come before the test for an empty reason: "\r\n" becomes empty only here and
    // is then replaced by the error's number.
    TrimReason(trimmed.data());
    bool named = trimmed[0] != 0;
    if (!named) {
        EXPECT_TRUE(AppendNumber(trimmed.data(), trimmed.size(), error));
    }
    return Compose(named ? kFailurePattern : kNumberPattern, command, trimmed.data(), capacity, fits);
}

TEST(ComposeStartFailure, NamesTheCommandAndTheSystemsReason)
{
    // The last row shows that inserted text is not searched for markers again: a reason containing
    // {command} appears as it is.
    struct {
        const char* what;
        std::u16string reason;
        unsigned long error;
        std::u16string shown;
    } cases[] = {
        {"reason with its line break removed", u"File not found.\r\n", 2, u"File not found."},
        {"several line breaks", u"Access denied.\r\n\r\n\n", 5, u"Access denied."},
        {"reason without a line break", u"Bad format.", 193, u"Bad format."},
        {"line breaks inside stay", u"One.\r\nTwo.\r\n", 1, u"One.\r\nTwo."},
        {"no text from the system", u"", 1234, u"Error 1234"},
        {"nothing but a line break", u"\r\n", 0, u"Error 0"},
        {"the largest number", u"", 4294967295ul, u"Error 4294967295"},
        {"a reason's own marker-like text stays", u"{command} 100%", 3, u"{command} 100%"},
    };
    // Carries a tilde, %1 and {reason} of its own, all of which must reach the message untouched.
    const std::u16string command = u"\"C:\\\x0418\x0432\x0430\x043d\\java w.exe\" ~ x %1 {reason}";
    for (const auto& c : cases) {
        bool fits = false;
        std::u16string message = ComposeFailure(command, c.reason, c.error, 2048, &fits);
        EXPECT_TRUE(fits) << c.what;
        EXPECT_TRUE(message == kFailurePrefix + command + u"\r\n\r\n" + c.shown) << c.what;
    }
}

TEST(ComposeStartFailure, EachLanguagePutsTheInsertsWhereItsGrammarWants)
{
    // The markers may stand in any order, and a pattern may leave some out: the third one uses
    // only {product}, and the empty command and reason passed with it leave no trace.
    bool fits = false;
    EXPECT_TRUE(Compose(u"{command} / {product}: {reason}", u"a.exe", u"R", 2048, &fits)
                == u"a.exe / " PRODUCT_NAME ": R");
    EXPECT_TRUE(fits);
    EXPECT_TRUE(Compose(u"[{number}] {command}", u"a.exe", u"7", 2048, &fits) == u"[7] a.exe");
    EXPECT_TRUE(fits);
    EXPECT_TRUE(Compose(u"{product} could not start: the shortcut names no program to start.", u"", u"", 2048, &fits)
                == u"" PRODUCT_NAME " could not start: the shortcut names no program to start.");
    EXPECT_TRUE(fits);
}

TEST(ComposeStartFailure, LongCommandIsShownWholeOrNotAtAll)
{
    const std::u16string reason = u"The system cannot find the file specified.\r\n";
    const std::u16string shown = u"The system cannot find the file specified.";
    std::u16string command(32766, u'c');
    // The 4 is the two line breaks between command and reason. The trimmed reason is counted, not
    // the one ending in "\r\n". The terminator is not included, so whole + 1 is the smallest
    // capacity that fits.
    size_t whole = kFailurePrefix.size() + command.size() + 4 + shown.size();
    for (size_t capacity : {whole + 1, whole, size_t{0}}) {
        bool fits = false;
        std::u16string message = ComposeFailure(command, reason, 2, capacity, &fits);
        EXPECT_EQ(fits, capacity > whole) << capacity;
        EXPECT_TRUE(message == (fits ? kFailurePrefix + command + u"\r\n\r\n" + shown : u"")) << capacity;
    }
    bool fits = false;
    // The prefix, 1 for "x", 4 for the line breaks and 7 for "Error 7" add up to the bare text,
    // with no unit for the terminator.
    std::u16string message = ComposeFailure(u"x", u"", 7, kFailurePrefix.size() + 1 + 4 + 7, &fits);
    EXPECT_FALSE(fits) << "\"Error 7\" needs one more unit";
    EXPECT_TRUE(message.empty());
}

TEST(MeasureVariable, FirstEntryOfTheNameInAnySpellingAtAnyLength)
{
    // Longer than any field used in these tests, since the variable is measured and not copied.
    std::u16string longValue(70000, u'x');
    // The zero units are added one by one because a literal would be cut at the first zero when
    // turned into a string from a pointer. The block opens with an entry whose name begins with an
    // equals sign, which the search has to step over.
    std::u16string block = u"=C:=C:\\work"s + u'\0' + u"classpathx=no"s + u'\0' + u"CLASSPATH="s + longValue + u'\0'
        + u"classpath=second"s + u'\0' + u"class=path"s + u'\0' + u'\0';
    size_t length = 0;
    // The result is 70,000 and not 6, the length of "second", because the earlier of the two
    // spellings wins.
    EXPECT_TRUE(MeasureVariable(block.c_str(), u"classpath", &length));
    EXPECT_EQ(length, 70000u);
    // Matches "class=path" and gives 4 for "path". The entries beginning with "classpath" do not
    // count, since the equals sign must follow the name directly.
    EXPECT_TRUE(MeasureVariable(block.c_str(), u"CLASS", &length));
    EXPECT_EQ(length, 4u);
    EXPECT_FALSE(MeasureVariable(block.c_str(), u"path", &length));
    EXPECT_FALSE(MeasureVariable(block.c_str(), u"classpat", &length));

    // A variable set to nothing is found with length 0, which differs from one that is absent.
    std::u16string empty = u"classpath="s + u'\0' + u'\0';
    EXPECT_TRUE(MeasureVariable(empty.c_str(), u"classpath", &length));
    EXPECT_EQ(length, 0u);
    std::u16string none(2, u'\0');
    EXPECT_FALSE(MeasureVariable(none.c_str(), u"classpath", &length));
}

}  // namespace

namespace {

TEST(CopyProgramName, TheFirstTokenAsTheProcessStartTakesIt)
{
    // Quotes are dropped and a missing closing quote lets the name run to the end. In the fifth
    // row \t is a real tab, so the name stops at T:\a. A tilde does not end a name.
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"javaw.exe com.quorvane.Main", u"javaw.exe"},
        {u"\"C:\\Program Files\\Java\\bin\\javaw.exe\" -Xmx1g Main", u"C:\\Program Files\\Java\\bin\\javaw.exe"},
        {u"  \tjavaw.exe", u"javaw.exe"},
        {u"\"C:\\no closing quote", u"C:\\no closing quote"},
        {u"T:\\a\tb", u"T:\\a"},
        {u"x~y z", u"x~y"},
    };
    for (const auto& c : cases) {
        char16_t field[64] = u"unchanged";
        EXPECT_TRUE(CopyProgramName(c.first.c_str(), field, 64));
        EXPECT_TRUE(std::u16string(field) == c.second) << std::string(c.first.begin(), c.first.end());
    }
    // "four" needs 5 units with its terminator. The field must end up empty, not holding a
    // shortened name that could be taken for another program.
    char16_t field[4];
    EXPECT_FALSE(CopyProgramName(u"four x", field, 4));
    EXPECT_EQ(field[0], u'\0');
}

// FindReasonInserts sorts a reason by the inserts it has, and RemoveReasonInserts cuts them out in
// place. A single insert other than a bare %1, such as %2, %10 or %1!s!, decides the class even
// when %1 is there too. The pairs %% and the forms %0 and %x are not inserts and stay.
TEST(ReasonInserts, OnlyABarePercentOneIsFilledAndNoInsertIsEverShown)
{
    // A blank before an insert goes with it: "for %1." becomes "for.". The last row keeps that
    // blank, because "50%" joined to "2 times" would form a new insert, %2.
    struct {
        std::u16string reason;
        ReasonInserts inserts;
        std::u16string removed;
    } cases[] = {
        {u"The system cannot find the file specified.\r\n", REASON_WITHOUT_INSERTS,
         u"The system cannot find the file specified.\r\n"},
        {u"Bad EXE format for %1.\r\n", REASON_NAMES_THE_PROGRAM, u"Bad EXE format for.\r\n"},
        {u"%1 is not a valid Win32 application.", REASON_NAMES_THE_PROGRAM, u" is not a valid Win32 application."},
        {u"100%% sure, %1 again %1", REASON_NAMES_THE_PROGRAM, u"100%% sure, again"},
        {u"The %1 application cannot be run in %2 mode.", REASON_WITH_OTHER_INSERTS,
         u"The application cannot be run in mode."},
        {u"Needs %1!s! here", REASON_WITH_OTHER_INSERTS, u"Needs here"},
        {u"Item %10 of %12", REASON_WITH_OTHER_INSERTS, u"Item of"},
        {u"Rate 50%% and %0 and %x", REASON_WITHOUT_INSERTS, u"Rate 50%% and %0 and %x"},
        {u"Up 50% %1!s!2 times", REASON_WITH_OTHER_INSERTS, u"Up 50% 2 times"},
    };
    for (const auto& c : cases) {
        std::string what(c.reason.begin(), c.reason.end());
        EXPECT_EQ(FindReasonInserts(c.reason.c_str()), c.inserts) << what;
        std::u16string reason = c.reason;
        RemoveReasonInserts(&reason[0]);
        // The removal shortens the text but not the string's own size, so the size is cut to the
        // terminator before comparing.
        reason.resize(std::char_traits<char16_t>::length(reason.c_str()));
        EXPECT_TRUE(reason == c.removed) << what << " -> " << std::string(reason.begin(), reason.end());
    }
}

}  // namespace
