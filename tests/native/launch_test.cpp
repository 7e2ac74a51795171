#include "launch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

const size_t kField = 260;

struct Split {
    SplitResult result;
    std::string entries;
    std::string command;
};

Split RunSplit(const std::string& argument)
{
    char entries[kField];
    char command[kField] = {};
    Split split;
    split.result = SplitLaunchArgument(argument.c_str(), entries, sizeof entries, command, sizeof command);
    split.entries = entries;
    split.command = command;
    return split;
}

struct SplitCase {
    const char* what;
    const char* argument;
    SplitResult result;
    const char* entries;
    const char* command;
};

TEST(SplitLaunchArgument, SplitsAtTheFirstTilde)
{
    const SplitCase cases[] = {
        {"plain", "a.jar~java Main", SPLIT_AT_SEPARATOR, "a.jar", "java Main"},
        {"several entries", "a.jar;b.jar~java Main", SPLIT_AT_SEPARATOR, "a.jar;b.jar", "java Main"},
        {"leading tilde", "~java Main", SPLIT_AT_SEPARATOR, "", "java Main"},
        {"two tildes", "a~b~c", SPLIT_AT_SEPARATOR, "a", "b~c"},
        {"trailing tilde", "a.jar~", SPLIT_AT_SEPARATOR, "a.jar", ""},
        {"tilde alone", "~", SPLIT_AT_SEPARATOR, "", ""},
        {"blanks next to the tilde stay", "a.jar ~ java", SPLIT_AT_SEPARATOR, "a.jar ", " java"},
        {"quotes stay", "\"C:\\a b\\x.jar\"~\"C:\\j k\\java.exe\" M", SPLIT_AT_SEPARATOR,
         "\"C:\\a b\\x.jar\"", "\"C:\\j k\\java.exe\" M"},
        {"trail byte 0x7E splits", "\x81\x7e" "a~b", SPLIT_AT_SEPARATOR, "\x81", "a~b"},
        {"no tilde", "a.jar;b.jar", SPLIT_NO_SEPARATOR, "a.jar;b.jar", ""},
        {"empty argument", "", SPLIT_NO_SEPARATOR, "", ""},
    };
    for (const SplitCase& c : cases) {
        Split split = RunSplit(c.argument);
        EXPECT_EQ(split.result, c.result) << c.what;
        EXPECT_EQ(split.entries, c.entries) << c.what;
        EXPECT_EQ(split.command, c.command) << c.what;
    }
}

TEST(SplitLaunchArgument, LeavesTheArgumentAsItWas)
{
    const char argument[] = "a~b~c";
    char copy[sizeof argument];
    std::memcpy(copy, argument, sizeof argument);
    RunSplit(copy);
    EXPECT_STREQ(copy, argument);
}

TEST(SplitLaunchArgument, EntriesPartBoundaries)
{
    for (size_t length : {258u, 259u, 260u, 600u}) {
        std::string entries(length, 'e');
        Split withCommand = RunSplit(entries + "~cmd");
        Split alone = RunSplit(entries);
        if (length <= 259) {
            EXPECT_EQ(withCommand.result, SPLIT_AT_SEPARATOR) << length;
            EXPECT_EQ(withCommand.entries, entries) << length;
            EXPECT_EQ(withCommand.command, "cmd") << length;
            EXPECT_EQ(alone.result, SPLIT_NO_SEPARATOR) << length;
            EXPECT_EQ(alone.entries, entries) << length;
        } else {
            EXPECT_EQ(withCommand.result, SPLIT_TOO_LONG) << length;
            EXPECT_EQ(withCommand.entries, "") << length;
            EXPECT_EQ(withCommand.command, "") << length;
            EXPECT_EQ(alone.result, SPLIT_TOO_LONG) << length;
            EXPECT_EQ(alone.entries, "") << length;
        }
    }
}

TEST(SplitLaunchArgument, CommandPartBoundaries)
{
    for (size_t length : {258u, 259u, 260u, 600u}) {
        std::string command(length, 'c');
        Split split = RunSplit("a.jar~" + command);
        if (length <= 259) {
            EXPECT_EQ(split.result, SPLIT_AT_SEPARATOR) << length;
            EXPECT_EQ(split.entries, "a.jar") << length;
            EXPECT_EQ(split.command, command) << length;
        } else {
            EXPECT_EQ(split.result, SPLIT_TOO_LONG) << length;
            EXPECT_EQ(split.entries, "") << length;
            EXPECT_EQ(split.command, "") << length;
        }
    }
}

struct ComposeCase {
    const char* entries;
    const char* previous;
    const char* composed;
};

TEST(ComposeClassPath, PutsEntriesAndOneSemicolonInFront)
{
    const ComposeCase cases[] = {
        {"a.jar", "", "a.jar;"},
        {"a.jar", "old.jar", "a.jar;old.jar"},
        {"", "old.jar", ";old.jar"},
        {"", "", ";"},
        {"a.jar;b.jar", "x;;y;", "a.jar;b.jar;x;;y;"},
        {" a.jar ", " old ", " a.jar ; old "},
    };
    for (const ComposeCase& c : cases) {
        char field[kField];
        std::strcpy(field, c.entries);
        EXPECT_TRUE(ComposeClassPath(field, sizeof field, c.previous)) << c.entries << "|" << c.previous;
        EXPECT_STREQ(field, c.composed);
    }
}

TEST(ComposeClassPath, ComposedValueBoundaries)
{
    // entries + ";" + previous of 258, 259 and 260 characters, split both ways.
    for (size_t total : {258u, 259u, 260u}) {
        for (size_t entriesLength : {size_t{0}, size_t{100}, total - 1}) {
            std::string entries(entriesLength, 'e');
            std::string previous(total - 1 - entriesLength, 'p');
            char field[kField];
            std::strcpy(field, entries.c_str());
            bool fits = ComposeClassPath(field, sizeof field, previous.c_str());
            EXPECT_EQ(fits, total <= 259) << total << "/" << entriesLength;
            EXPECT_EQ(std::string(field), fits ? entries + ";" + previous : entries)
                << total << "/" << entriesLength;
        }
    }
}

}  // namespace
