// The real starter.exe, started with exact UTF-16 command lines. The command
// it starts is the probe, which records what it was given. Built once for each
// code page the tests run in (QUORVANE_CODE_PAGE).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "box_check.h"
#include "harness.h"
#include "probe_record.h"
#include "product.h"

namespace {

const DWORD kTimeout = 20000;
const std::wstring kNoProgram = L"" PRODUCT_NAME " could not start: the shortcut names no program to start.";
const std::wstring kTooLong = L"" PRODUCT_NAME " could not start: the class path would be longer than Windows allows.";

struct StarterRun {
    DWORD exitCode = STILL_ACTIVE;
    // Starts of the probe, from the lines only a start of it writes. Never a
    // count of the job's processes: Wine adds helpers of its own to those.
    int probeStarts = 0;
    bool recorded = false;
    ProbeRecord record;
    std::vector<MessageBoxView> boxes;
};

// The system's own text for an error, as the starter is to show it: its
// number where Windows has no text.
std::wstring SystemReason(DWORD error)
{
    std::wstring reason = SystemErrorText(error);
    return reason.empty() ? L"Error " + std::to_wstring(error) : reason;
}

class Starter : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(GetACP(), static_cast<UINT>(QUORVANE_CODE_PAGE));
        const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(test->test_suite_name()) + "." + test->name();
        folder_ = FreshScratchFolder(L"starter" + std::to_wstring(QUORVANE_CODE_PAGE) + L"\\"
                                     + std::wstring(name.begin(), name.end()));
        recordPath_ = folder_ + L"\\record";
        probe_ = ProgramPath(L"probe.exe");
        starter_ = ProgramPath(L"starter.exe");
    }

    // Starts the starter with this exact command line; the environment is the
    // test's own without "classpath", plus the given entries. Every box it
    // shows is read whole and answered with OK.
    StarterRun RunLine(const std::wstring& line, const std::vector<std::wstring>& environment = {},
                       const wchar_t* currentDirectory = NULL, bool inheritHandles = false)
    {
        StartedProgram starter = StartWith(starter_, line, environment, currentDirectory, inheritHandles);
        StarterRun run;
        MessageBoxView box;
        while (starter.started && run.boxes.size() < 3 && WaitForMessageBox(starter, kProductName, &box, kTimeout)) {
            EXPECT_TRUE(ReadBoxIcon(&box)) << "the box's process told no icon";
            run.boxes.push_back(box);
            AnswerBox(box, IDOK);
        }
        run.exitCode = WaitForExit(starter, kTimeout);
        EXPECT_TRUE(WaitForJobToEmpty(starter, kTimeout));
        CloseProgram(&starter);
        ReadProbe(&run);
        return run;
    }

    // Any program, with the probe's variables added to the environment and
    // the probe's traces of an earlier run removed.
    StartedProgram StartWith(const std::wstring& program, const std::wstring& line,
                             const std::vector<std::wstring>& environment = {}, const wchar_t* currentDirectory = NULL,
                             bool inheritHandles = false, DWORD creationFlags = 0)
    {
        std::vector<std::wstring> entries = environment;
        entries.push_back(L"QUORVANE_PROBE_RECORD=" + recordPath_);
        std::wstring block = EnvironmentBlock(entries);
        WipeTree(recordPath_);
        WipeTree(ProbeStartsPath(recordPath_));
        EXPECT_FALSE(PathExists(recordPath_) || PathExists(ProbeStartsPath(recordPath_)));
        StartedProgram started = StartProgram(program, line, &block, currentDirectory, inheritHandles, creationFlags);
        EXPECT_TRUE(started.started) << "error " << started.error;
        return started;
    }

    void ReadProbe(StarterRun* run)
    {
        std::string bytes;
        run->recorded = ReadTextFile(recordPath_, &bytes);
        if (run->recorded) {
            EXPECT_TRUE(ParseProbeRecord(bytes, &run->record));
        }
        std::string starts;
        run->probeStarts = 0;
        if (ReadTextFile(ProbeStartsPath(recordPath_), &starts)) {
            for (char c : starts)
                run->probeStarts += c == '\n';
        }
    }

    // The usual form: the starter's quoted path, a blank, the tail.
    StarterRun Run(const std::wstring& tail, const std::vector<std::wstring>& environment = {})
    {
        return RunLine(L"\"" + starter_ + L"\" " + tail, environment);
    }

    void ExpectStarted(const StarterRun& run, const std::wstring& commandLine, const std::wstring& classpath)
    {
        EXPECT_EQ(run.exitCode, 0u);
        EXPECT_EQ(run.probeStarts, 1);
        EXPECT_TRUE(run.boxes.empty()) << Utf8(run.boxes.empty() ? L"" : run.boxes[0].text);
        ASSERT_TRUE(run.recorded);
        EXPECT_EQ(run.record.commandLine, commandLine);
        EXPECT_TRUE(run.record.classpathSet);
        EXPECT_EQ(run.record.classpath.size(), classpath.size());
        EXPECT_TRUE(run.record.classpath == classpath) << Utf8(run.record.classpath.substr(0, 300));
        EXPECT_EQ(run.record.classpathEntries, 1);
    }

    // One error box with this text, and nothing started.
    void ExpectRefused(const StarterRun& run, const std::wstring& text)
    {
        EXPECT_EQ(run.exitCode, 0u);
        EXPECT_EQ(run.probeStarts, 0);
        EXPECT_FALSE(run.recorded);
        ASSERT_EQ(run.boxes.size(), 1u);
        EXPECT_TRUE(BoxIs(run.boxes[0], {text, kProductName, {IDOK}, BOX_ICON_ERROR}));
    }

    // A copy of the probe in a folder of this name below the test's own.
    std::wstring ProbeIn(const std::wstring& folderName)
    {
        std::wstring folder = folder_ + L"\\" + folderName;
        EXPECT_TRUE(MakeFolder(folder)) << Utf8(folder);
        std::wstring copy = folder + L"\\probe.exe";
        EXPECT_TRUE(CopyFileW(probe_.c_str(), LongPath(copy).c_str(), FALSE)) << GetLastError();
        return copy;
    }

    std::wstring folder_, recordPath_, probe_, starter_;
};

TEST_F(Starter, UnsetClasspathBecomesEntriesAndSemicolon)
{
    StarterRun run = Run(L"T:\\lib\\app.jar~" + probe_ + L" com.quorvane.Main");
    ExpectStarted(run, probe_ + L" com.quorvane.Main", L"T:\\lib\\app.jar;");
}

TEST_F(Starter, EntriesGoInFrontOfThePreviousValue)
{
    StarterRun run = Run(L"a.jar;b.jar~" + probe_, {L"classpath=C:\\old.jar;;D:\\x;"});
    ExpectStarted(run, probe_, L"a.jar;b.jar;C:\\old.jar;;D:\\x;");
}

TEST_F(Starter, VariableSpelledInCapitalsIsTheOneReplaced)
{
    StarterRun run = Run(L"a.jar~" + probe_, {L"CLASSPATH=old.jar"});
    ExpectStarted(run, probe_, L"a.jar;old.jar");
}

TEST_F(Starter, EmptyEntriesPartStillAddsTheSemicolon)
{
    ExpectStarted(Run(L"~" + probe_, {L"classpath=old.jar"}), probe_, L";old.jar");
    ExpectStarted(Run(L"~" + probe_), probe_, L";");
}

TEST_F(Starter, SecondTildeBelongsToTheCommand)
{
    ExpectStarted(Run(L"a.jar~" + probe_ + L" x~y~"), probe_ + L" x~y~", L"a.jar;");
}

TEST_F(Starter, BlanksAndQuotesAreKept)
{
    ExpectStarted(Run(L"\"T:\\a b\\x.jar\" ~\"" + probe_ + L"\" \"q r\"  s "), L"\"" + probe_ + L"\" \"q r\"  s ",
                  L"\"T:\\a b\\x.jar\" ;");
}

TEST_F(Starter, CommandStartsInTheStartersFolderWithoutStartupFlags)
{
    std::wstring here = FreshScratchFolder(L"starter" + std::to_wstring(QUORVANE_CODE_PAGE) + L"\\current folder");
    StarterRun run = RunLine(L"\"" + starter_ + L"\" a~" + probe_, {}, here.c_str());
    ExpectStarted(run, probe_, L"a;");
    EXPECT_EQ(run.record.currentDirectory, here);
    EXPECT_EQ(run.record.startupFlags, 0u);
}

TEST_F(Starter, DoesNotWaitForTheCommand)
{
    // A name of this test's own: the same test in the other code page runs in the same
    // prefix at the same time, and its event, once set, would let this probe go too.
    std::wstring holdName = L"" PRODUCT_NAME "ProbeHold" + std::to_wstring(GetCurrentProcessId());
    HANDLE hold = CreateEventW(NULL, TRUE, FALSE, holdName.c_str());
    ASSERT_NE(hold, HANDLE(NULL));
    ASSERT_NE(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS)) << "the event is not this test's own";
    StartedProgram starter =
        StartWith(starter_, L"\"" + starter_ + L"\" a~" + probe_, {L"QUORVANE_PROBE_HOLD=" + holdName});
    ASSERT_TRUE(starter.started);
    // The probe cannot end before the event is set: a starter that waited for it would not end either.
    EXPECT_EQ(WaitForExit(starter, kTimeout), 0u);
    // The probe writes its record before it waits: it runs, and it is the one the starter started.
    StarterRun run;
    WaitUntil(kTimeout, [&] {
        ReadProbe(&run);
        return run.recorded;
    });
    ASSERT_TRUE(run.recorded);
    EXPECT_EQ(run.probeStarts, 1);
    HANDLE probe = OpenProcess(SYNCHRONIZE, FALSE, run.record.processId);
    ASSERT_NE(probe, HANDLE(NULL)) << "the probe is no longer there";
    EXPECT_EQ(WaitForSingleObject(probe, 0), static_cast<DWORD>(WAIT_TIMEOUT))
        << "the probe ended before it was let go";
    SetEvent(hold);
    EXPECT_EQ(WaitForSingleObject(probe, kTimeout), static_cast<DWORD>(WAIT_OBJECT_0));
    CloseHandle(probe);
    EXPECT_TRUE(WaitForJobToEmpty(starter, kTimeout));
    CloseProgram(&starter);
    CloseHandle(hold);
}

TEST_F(Starter, StartedProgramInheritsNoHandle)
{
    // An event the test makes inheritable; the probe sets it if the handle reached it.
    SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, NULL, TRUE};
    HANDLE event = CreateEventW(&inheritable, TRUE, FALSE, NULL);
    ASSERT_NE(event, HANDLE(NULL));
    const std::vector<std::wstring> environment = {L"QUORVANE_PROBE_HANDLE="
                                                   + std::to_wstring(reinterpret_cast<ULONG_PTR>(event))};

    // The probe started with inheritance can use it: the check sees an inherited handle.
    StartedProgram direct = StartWith(probe_, probe_, environment, NULL, true);
    EXPECT_EQ(WaitForExit(direct, kTimeout), 0u);
    CloseProgram(&direct);
    StarterRun control;
    ReadProbe(&control);
    ASSERT_TRUE(control.recorded);
    EXPECT_EQ(control.record.handleUsable, 1);
    EXPECT_EQ(WaitForSingleObject(event, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    ASSERT_TRUE(ResetEvent(event));

    // The starter holds the event as inherited, and passes nothing on.
    StarterRun run = RunLine(L"\"" + starter_ + L"\" a~" + probe_, environment, NULL, true);
    ExpectStarted(run, probe_, L"a;");
    EXPECT_EQ(run.record.handleUsable, 0);
    EXPECT_EQ(WaitForSingleObject(event, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    CloseHandle(event);
}

bool SameConsole(const ProbeRecord& a, const ProbeRecord& b)
{
    return a.consoleProcesses == b.consoleProcesses && a.consoleWindow == b.consoleWindow
        && a.outputIsConsole == b.outputIsConsole && a.consoleHandle == b.consoleHandle
        && a.consoleFlags == b.consoleFlags;
}

std::string ConsoleOf(const ProbeRecord& r)
{
    return "console processes " + std::to_string(r.consoleProcesses) + ", window " + std::to_string(r.consoleWindow)
        + ", output is the console " + std::to_string(r.outputIsConsole) + ", handed over "
        + std::to_string(r.consoleHandle) + " with flags " + std::to_string(r.consoleFlags);
}

TEST_F(Starter, ConsoleProgramGetsTheConsoleAPlainStartGives)
{
    // The probe is a console program. What a GUI program's start with creation
    // flags 0 gives it: the launcher does nothing but that start. (Under Wine a
    // console program that a program without a console starts gets no console
    // of its own, only Wine's mark for the shell's output; Windows makes it a
    // new console. Either way the starter's start must give what this one gives.)
    std::wstring launcher = ProgramPath(L"launcher.exe");
    StartedProgram started = StartWith(launcher, L"\"" + launcher + L"\" " + probe_);
    EXPECT_EQ(WaitForExit(started, kTimeout), 0u);
    EXPECT_TRUE(WaitForJobToEmpty(started, kTimeout));
    CloseProgram(&started);
    StarterRun reference;
    ReadProbe(&reference);
    ASSERT_TRUE(reference.recorded) << "the launcher started no probe";

    // Starts with other flags give something else, so a start with any of
    // them would be seen.
    for (DWORD flags : {DWORD(DETACHED_PROCESS), DWORD(CREATE_NO_WINDOW), DWORD(CREATE_NEW_CONSOLE),
                        DWORD(CREATE_NEW_PROCESS_GROUP)}) {
        SCOPED_TRACE(flags);
        StartedProgram other = StartWith(probe_, probe_, {}, NULL, false, flags);
        EXPECT_EQ(WaitForExit(other, kTimeout), 0u);
        CloseProgram(&other);
        StarterRun otherRun;
        ReadProbe(&otherRun);
        ASSERT_TRUE(otherRun.recorded);
        EXPECT_FALSE(SameConsole(otherRun.record, reference.record)) << ConsoleOf(otherRun.record);
    }

    StarterRun run = Run(L"a~" + probe_);
    ExpectStarted(run, probe_, L"a;");
    EXPECT_TRUE(SameConsole(run.record, reference.record))
        << "started by the starter: " << ConsoleOf(run.record) << "; with flags 0: " << ConsoleOf(reference.record);
}

TEST_F(Starter, ShortcutWithoutAProgramSaysSo)
{
    // Without a "~", or with nothing but blanks after it, there is nothing to start:
    // not even a program that the entries part names.
    for (const std::wstring& tail :
         {std::wstring(L"a.jar~"), std::wstring(L"~"), std::wstring(L"a.jar~ \t "), std::wstring(L""),
          std::wstring(L"   "), probe_, probe_ + L" x", L"a.jar\xff5e" + probe_}) {
        SCOPED_TRACE(Utf8(tail));
        ExpectRefused(Run(tail, {L"classpath=old"}), kNoProgram);
    }
}

TEST_F(Starter, CommandThatCannotStartIsShownWithTheSystemsReason)
{
    struct {
        const char* what;
        std::wstring command;
        DWORD error;
    } cases[] = {
        {"missing program", L"T:\\missing\\javaw.exe -Xmx1g com.quorvane.Main", ERROR_FILE_NOT_FOUND},
        {"missing program, quoted, with non-ASCII text", L"\"T:\\\x0418\x0432\x0430\x043d\\\x4e2d.exe\" \xd83d\xde00",
         ERROR_FILE_NOT_FOUND},
        {"a second tilde stays in the text", L"nothing-here-at-all.exe a~b", ERROR_FILE_NOT_FOUND},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StarterRun run = Run(L"a.jar~" + c.command);
        ExpectRefused(run,
                      L"" PRODUCT_NAME " could not start this program:\r\n\r\n" + c.command + L"\r\n\r\n"
                          + SystemReason(c.error));
    }
}

std::wstring Repeated(const std::wstring& text, size_t times)
{
    std::wstring joined;
    for (size_t i = 0; i < times; ++i)
        joined += text;
    return joined;
}

// A reason whose text has an insert (Wine: "Bad EXE format for %1.") names
// the program there, never a literal %1; a name too long for the reason's
// field leaves the insert out, with the blank before it.
TEST_F(Starter, AReasonWithAnInsertNamesTheProgram)
{
    ASSERT_TRUE(MakeFolder(folder_));
    wchar_t pattern[1024] = {};
    ASSERT_GT(FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, NULL, ERROR_BAD_EXE_FORMAT, 0,
                             pattern, 1024, NULL),
              0u);
    ASSERT_NE(std::wstring(pattern).find(L"%1"), std::wstring::npos) << "the system's text has its insert";
    ASSERT_TRUE(WriteTextFile(folder_ + L"\\not a program.exe", "text, not a program"));
    // The same file, named once more through 520 levels of ".": a name the
    // reason's field cannot hold with the text around it.
    const struct {
        const char* what;
        std::wstring folder;
        bool named;
    } cases[] = {
        {"a name the reason holds", folder_, true},
        {"a name too long for the reason", folder_ + Repeated(L"\\.", 520), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::wstring notAProgram = c.folder + L"\\not a program.exe";
        std::wstring reason = pattern;
        size_t insert = reason.find(L"%1");
        if (c.named)
            reason.replace(insert, 2, notAProgram);
        else
            reason.erase(insert > 0 && reason[insert - 1] == L' ' ? insert - 1 : insert,
                         insert > 0 && reason[insert - 1] == L' ' ? 3 : 2);
        while (!reason.empty() && (reason.back() == L'\r' || reason.back() == L'\n'))
            reason.pop_back();
        const std::wstring command = L"\"" + notAProgram + L"\" com.quorvane.Main";
        StarterRun run = Run(L"a.jar~" + command);
        ExpectRefused(run, L"" PRODUCT_NAME " could not start this program:\r\n\r\n" + command + L"\r\n\r\n" + reason);
    }
}

TEST_F(Starter, TextOutsideTheCodePageReachesTheProgramUnchanged)
{
    const std::wstring cyrillic = L"C:\\Users\\\x0418\x0432\x0430\x043d\\lib\\a.jar";
    const std::wstring cjk = L"T:\\\x4e2d\x6587\\\x65e5\x672c\x8a9e.jar";
    const std::wstring astral = L"T:\\\xd83d\xde00\\\xd840\xdc0b.jar";  // U+1F600, U+2000B
    StarterRun run = Run(cjk + L";" + astral + L"~" + probe_ + L" " + cyrillic, {L"classpath=" + cyrillic});
    ExpectStarted(run, probe_ + L" " + cyrillic, cjk + L";" + astral + L";" + cyrillic);
}

TEST_F(Starter, ProgramInAFolderOutsideTheCodePageStarts)
{
    std::wstring probe = ProbeIn(L"\x0418\x0432\x0430\x043d \x4e2d\x6587 \xd83d\xde00");
    StarterRun run = Run(L"a.jar~\"" + probe + L"\" x");
    ExpectStarted(run, L"\"" + probe + L"\" x", L"a.jar;");
}

TEST_F(Starter, LookAlikesNeverSplitQuoteOrSeparate)
{
    struct {
        const char* what;
        std::wstring entries;
        std::wstring commandTail;
    } cases[] = {
        // Best fit would turn U+FF5E into "~" and start "probe.exe EVIL...".
        {"fullwidth tilde", L"C:\\lib\\x\xff5e" + probe_ + L" EVIL", L" good\xff5e"},
        {"fullwidth quote", L"\xff02T:\\a b\\x.jar\xff02", L" \xff02q r\xff02 s"},
        {"fullwidth reverse solidus and set minus",
         L"T:\\lib\xff3c..\xff3cx.jar;T:\\a\x2216"
         L"b",
         L" \xff3c\x2216"},
        {"wave dash",
         L"a\x301c"
         L"b",
         L" \x301c"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StarterRun run = Run(c.entries + L"~" + probe_ + c.commandTail);
        ExpectStarted(run, probe_ + c.commandTail, c.entries + L";");
    }
}

#if QUORVANE_CODE_PAGE == 932
TEST_F(Starter, DoubleBytePageTextStaysWhole)
{
    // "\x30df" is the bytes 83 7E in code page 932; 7E is "~". The yen sign's
    // best fit in 932 is byte 5C, "\".
    const std::wstring mi = L"T:\\\x30df\x30af\\\x30df.jar";
    const std::wstring yen = L"T:\\\x00a5"
                             L"dir\x00a5x.jar";
    StarterRun run = Run(mi + L";" + yen + L"~" + probe_ + L" \x30df \x00a5", {L"classpath=\x30df\x00a5"});
    ExpectStarted(run, probe_ + L" \x30df \x00a5", mi + L";" + yen + L";\x30df\x00a5");
    EXPECT_EQ(run.record.codePage, 932u);
    // An argument whose only "~" would be the trail byte of a character names no program.
    ExpectRefused(Run(L"\x30df" + probe_ + L" x"), kNoProgram);
}
#endif

struct LengthCase {
    const char* what;
    size_t entries;
    int previous;  // -1: not set
    bool starts;
};

TEST_F(Starter, EveryLengthWindowsTakesIsKeptWhole)
{
    // Wine delivers at most 32,766 units of a variable and cuts the rest while
    // reporting success: the composed value may reach 32,766 units, no more.
    const LengthCase cases[] = {
        {"previous 2,000", 10, 2000, true},
        {"previous 32,000", 10, 32000, true},
        {"entries 300, unset", 300, -1, true},
        {"composed 32,765", 20, 32765 - 21, true},
        {"composed 32,766", 20, 32766 - 21, true},
        {"composed 32,767", 20, 32767 - 21, false},
        {"previous 32,766 alone", 0, 32766, false},
        {"long entries, composed 32,766", 32000, 32766 - 32001, true},
        {"long entries, composed 32,767", 32000, 32767 - 32001, false},
        // Longer than any variable may be, as a parent's block can still hold
        // it: Wine reports such a length modulo 32,768 (40,000 reads as 7,232).
        {"previous 40,000", 10, 40000, false},
        {"previous 70,000", 10, 70000, false},
    };
    for (const LengthCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::wstring entries(c.entries, L'e');
        std::wstring previous = c.previous < 0 ? L"" : std::wstring(static_cast<size_t>(c.previous), L'p');
        if (c.previous > 0)
            previous[previous.size() / 2] = L'\x4e2d';
        std::vector<std::wstring> environment;
        if (c.previous >= 0)
            environment.push_back(L"classpath=" + previous);
        StarterRun run = Run(entries + L"~" + probe_ + L" x", environment);
        if (c.starts)
            ExpectStarted(run, probe_ + L" x", entries + L";" + previous);
        else
            ExpectRefused(run, kTooLong);
    }
}

struct LineCase {
    const char* what;
    std::wstring line;  // "@" stands for the starter's path
};

TEST_F(Starter, TailIsTakenFromTheFullCommandLine)
{
    const LineCase cases[] = {
        {"quoted name, blank", L"\"@\" x~@probe"},
        {"quoted name straight against the tail", L"\"@\"x~@probe"},
        {"quoted name with blanks and tabs after it",
         L"\"C:\\Program Files\\" PRODUCT_NAME "\\starter.exe\" \t \tx~@probe"},
        {"unquoted name, tab", L"starter.exe\tx~@probe"},
        {"unquoted name, control units", L"starter\x0001\x0002 x~@probe"},
        {"units from 0x80 in the name", L"st\x00e4rter\x00a0\x4e2d.exe x~@probe"},
        {"fullwidth quote in a quoted name does not end it", L"\"C:\\a\xff02 b\\starter.exe\" x~@probe"},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::wstring line;
        for (size_t i = 0; i < c.line.size(); ++i) {
            if (c.line.compare(i, 6, L"@probe") == 0) {
                line += probe_;
                i += 5;
            } else if (c.line[i] == L'@') {
                line += starter_;
            } else {
                line += c.line[i];
            }
        }
        ExpectStarted(RunLine(line), probe_, L"x;");
    }
}

}  // namespace
