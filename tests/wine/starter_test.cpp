// The real starter.exe, started with exact command lines. The command it
// starts is the probe, which records what it was given.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "ansi.h"
#include "harness.h"
#include "probe_record.h"
#include "tail.h"

namespace {

const DWORD kTimeout = 20000;

struct StarterRun {
    DWORD exitCode = STILL_ACTIVE;
    DWORD commandsStarted = 0;  // processes in the starter's job besides itself
    bool recorded = false;
    ProbeRecord record;
};

class Starter : public testing::Test {
protected:
    void SetUp() override
    {
        const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
        folder_ = FreshScratchFolder(std::string("starter\\") + test->test_suite_name() + "." + test->name());
        recordPath_ = folder_ + "\\record";
        probe_ = ProgramPath("probe.exe");
        starter_ = ProgramPath("starter.exe");
    }

    // Starts the starter with this exact command line; the environment is the
    // test's own without "classpath", plus the given entries.
    StarterRun RunLine(const std::string& line, const std::vector<std::string>& environment = {},
                       const char* currentDirectory = NULL)
    {
        std::vector<std::string> entries = environment;
        entries.push_back("QUORVANE_PROBE_RECORD=" + recordPath_);
        std::string block = EnvironmentBlock(entries);
        StarterRun run;
        WipeTree(recordPath_);
        StartedProgram starter = StartProgram(starter_, line, &block, currentDirectory);
        EXPECT_TRUE(starter.started) << "error " << starter.error;
        run.exitCode = WaitForExit(starter, kTimeout);
        EXPECT_TRUE(WaitForJobToEmpty(starter, kTimeout));
        run.commandsStarted = JobProcessesTotal(starter) - 1;
        CloseProgram(&starter);
        std::string text;
        run.recorded = ReadTextFile(recordPath_, &text);
        if (run.recorded) {
            EXPECT_TRUE(ParseProbeRecord(text, &run.record));
        }
        return run;
    }

    // The usual form: the starter's quoted path, a blank, the tail.
    StarterRun Run(const std::string& tail, const std::vector<std::string>& environment = {})
    {
        return RunLine("\"" + starter_ + "\" " + tail, environment);
    }

    void ExpectStarted(const StarterRun& run, const std::string& commandLine, const std::string& classpath)
    {
        EXPECT_EQ(run.exitCode, 0u);
        EXPECT_EQ(run.commandsStarted, 1u);
        ASSERT_TRUE(run.recorded);
        EXPECT_EQ(run.record.commandLine, commandLine);
        EXPECT_TRUE(run.record.classpathSet);
        EXPECT_EQ(run.record.classpath, classpath);
        EXPECT_EQ(run.record.classpathEntries, 1);
    }

    void ExpectNothingStarted(const StarterRun& run)
    {
        EXPECT_EQ(run.exitCode, 0u);
        EXPECT_EQ(run.commandsStarted, 0u);
        EXPECT_FALSE(run.recorded);
    }

    std::string folder_, recordPath_, probe_, starter_;
};

TEST_F(Starter, UnsetClasspathBecomesEntriesAndSemicolon)
{
    StarterRun run = Run("T:\\lib\\app.jar~" + probe_ + " com.quorvane.Main");
    ExpectStarted(run, probe_ + " com.quorvane.Main", "T:\\lib\\app.jar;");
}

TEST_F(Starter, EntriesGoInFrontOfThePreviousValue)
{
    StarterRun run = Run("a.jar;b.jar~" + probe_, {"classpath=C:\\old.jar;;D:\\x;"});
    ExpectStarted(run, probe_, "a.jar;b.jar;C:\\old.jar;;D:\\x;");
}

TEST_F(Starter, VariableSpelledInCapitalsIsTheOneReplaced)
{
    StarterRun run = Run("a.jar~" + probe_, {"CLASSPATH=old.jar"});
    ExpectStarted(run, probe_, "a.jar;old.jar");
}

TEST_F(Starter, EmptyEntriesPartStillAddsTheSemicolon)
{
    ExpectStarted(Run("~" + probe_, {"classpath=old.jar"}), probe_, ";old.jar");
    ExpectStarted(Run("~" + probe_), probe_, ";");
}

TEST_F(Starter, SecondTildeBelongsToTheCommand)
{
    ExpectStarted(Run("a.jar~" + probe_ + " x~y~"), probe_ + " x~y~", "a.jar;");
}

TEST_F(Starter, BlanksAndQuotesAreKept)
{
    ExpectStarted(Run("\"T:\\a b\\x.jar\" ~\"" + probe_ + "\" \"q r\"  s "), "\"" + probe_ + "\" \"q r\"  s ",
                  "\"T:\\a b\\x.jar\" ;");
}

TEST_F(Starter, CommandStartsInTheStartersFolderWithoutStartupFlags)
{
    std::string here = FreshScratchFolder("starter\\current folder");
    StarterRun run = RunLine("\"" + starter_ + "\" a~" + probe_, {}, here.c_str());
    ExpectStarted(run, probe_, "a;");
    EXPECT_EQ(run.record.currentDirectory, here);
    EXPECT_EQ(run.record.startupFlags, 0u);
}

TEST_F(Starter, DoesNotWaitForTheCommand)
{
    HANDLE hold = CreateEventA(NULL, TRUE, FALSE, "QuorvaneProbeHold");
    std::string block = EnvironmentBlock({"QUORVANE_PROBE_RECORD=" + recordPath_, "QUORVANE_PROBE_HOLD=QuorvaneProbeHold"});
    StartedProgram starter = StartProgram(starter_, "\"" + starter_ + "\" a~" + probe_, &block);
    ASSERT_TRUE(starter.started);
    // The probe cannot end before the event is set: a starter that waited for it would not end either.
    EXPECT_EQ(WaitForExit(starter, kTimeout), 0u);
    EXPECT_EQ(JobProcessesTotal(starter), 2u);
    EXPECT_EQ(JobProcessesActive(starter), 1u);
    SetEvent(hold);
    EXPECT_TRUE(WaitForJobToEmpty(starter, kTimeout));
    std::string text;
    EXPECT_TRUE(ReadTextFile(recordPath_, &text));
    CloseProgram(&starter);
    CloseHandle(hold);
}

TEST_F(Starter, NothingToStartEndsQuietlyWithZero)
{
    const char* tails[] = {
        "a.jar~T:\\missing\\nothing.exe",
        "a.jar~",
        "~",
        "",
        "   ",
    };
    for (const char* tail : tails)
        ExpectNothingStarted(Run(tail));
    // Without a "~" the whole tail is entries: nothing is started, not even a program it names.
    ExpectNothingStarted(Run(probe_));
    ExpectNothingStarted(Run(probe_ + " x", {"classpath=old"}));
}

struct LimitCase {
    const char* what;
    size_t entries;
    int previous;  // -1: not set
    size_t command;  // length of the whole command part
    bool starts;
};

TEST_F(Starter, TextThatDoesNotFitIsNeverActedOn)
{
    const LimitCase cases[] = {
        {"entries 258, composed 259", 258, -1, 20, true},
        {"entries 259, composed 260", 259, -1, 20, false},
        {"entries 260", 260, -1, 20, false},
        {"previous 258, composed 259", 0, 258, 20, true},
        {"previous 259, composed 260", 0, 259, 20, false},
        {"previous 260", 0, 260, 20, false},
        {"composed 259", 100, 158, 20, true},
        {"composed 260", 100, 159, 20, false},
        {"command 258", 1, -1, 258, true},
        {"command 259", 1, -1, 259, true},
        {"command 260", 1, -1, 260, false},
        {"command 600", 1, -1, 600, false},
    };
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::string entries(c.entries, 'e');
        std::string command = probe_ + " ";
        command += std::string(c.command - command.size(), 'c');
        std::vector<std::string> environment;
        std::string previous = c.previous < 0 ? "" : std::string(static_cast<size_t>(c.previous), 'p');
        if (c.previous >= 0)
            environment.push_back("classpath=" + previous);
        StarterRun run = Run(entries + "~" + command, environment);
        if (c.starts)
            ExpectStarted(run, command, entries + ";" + previous);
        else
            ExpectNothingStarted(run);
    }
}

struct LineCase {
    const char* what;
    std::string line;  // "@" stands for the starter's path
};

TEST_F(Starter, TailIsTakenFromTheFullCommandLine)
{
    const LineCase cases[] = {
        {"quoted name, blank", "\"@\" x~@probe"},
        {"quoted name straight against the tail", "\"@\"x~@probe"},
        {"quoted name with blanks and tabs after it", "\"C:\\Program Files\\Quorvane\\starter.exe\" \t \tx~@probe"},
        {"unquoted name, tab", "starter.exe\tx~@probe"},
        {"unquoted name, control bytes", "starter\x01\x02 x~@probe"},
        {"bytes from 0x80 in the name", "st\xe4rter\xa0.exe x~@probe"},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::string line;
        for (size_t i = 0; i < c.line.size(); ++i) {
            if (c.line.compare(i, 6, "@probe") == 0) {
                line += probe_;
                i += 5;
            } else if (c.line[i] == '@') {
                line += starter_;
            } else {
                line += c.line[i];
            }
        }
        ExpectStarted(RunLine(line), probe_, "x;");
    }
}

// These run under LC_ALL=ja_JP.UTF-8, where the ANSI code page is 932.
class CodePage932 : public Starter {
protected:
    void SetUp() override
    {
        if (std::getenv("QUORVANE_EXPECT_ACP") == NULL)
            GTEST_SKIP() << "runs in its own test, under code page 932";
        ASSERT_EQ(GetACP(), 932u);
        Starter::SetUp();
    }
};

TEST_F(CodePage932, LeadByteTakesTheQuoteAlong)
{
    // No real command line carries a lead byte before a quote: the text is
    // converted to Unicode on its way, and the pair becomes one character.
    // The start-up rule is therefore checked here, as the programs run it.
    EXPECT_STREQ(FindCommandLineTail("\"ab\x81\" cd\" ef", IsAnsiLeadByte), "ef");
    EXPECT_STREQ(FindCommandLineTail("\"ab\x81", IsAnsiLeadByte), "");
    EXPECT_TRUE(IsAnsiLeadByte(0x81));
    EXPECT_FALSE(IsAnsiLeadByte(0x22));
}

TEST_F(CodePage932, DoubleByteTextPassesUnchanged)
{
    // 0x83 0x5C has a trail byte "\", 0x82 0xA0 is a kana.
    std::string line = "\"T:\\\x83\x5c\\starter.exe\" T:\\\x83\x5c\\\x82\xa0.jar~" + probe_ + " \x83\x5c \x82\xa0";
    StarterRun run = RunLine(line);
    ExpectStarted(run, probe_ + " \x83\x5c \x82\xa0", "T:\\\x83\x5c\\\x82\xa0.jar;");
    EXPECT_EQ(run.record.codePage, 932u);
}

TEST_F(CodePage932, SplitIsByteWise)
{
    // 0x81 0x7E is one character whose trail byte is "~": the split still happens there.
    StarterRun run = Run("\x81\x7e" + probe_ + " x");
    EXPECT_EQ(run.exitCode, 0u);
    ASSERT_TRUE(run.recorded);
    EXPECT_EQ(run.record.commandLine, probe_ + " x");
}

}  // namespace
