// The signed programs at work, once each: the starter starts a command, the
// signed setup installs them, and an uninstall runs the signed remover.
// Started by tests/artifacts/check-signing.sh, which signs into T:\signing\first.
#include <windows.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"
#include "probe_record.h"
#include "product.h"
#include "product_life.h"

namespace {

// Both tests take the programs from this folder. The first judges the starter by the record its
// probe leaves; the second carries one installation from setup to removal, so its later checks
// rest on what the setup put in place.
const std::wstring kSigned = L"T:\\signing\\first";

TEST(SignedRelease, TheStarterStarts)
{
    std::wstring starter = kSigned + L"\\starter.exe", probe = ProgramPath(L"probe.exe");
    std::wstring record = L"T:\\signing\\starter-record";
    ASSERT_TRUE(PathExists(starter));
    std::wstring environment = EnvironmentBlock({L"QUORVANE_PROBE_RECORD=" + record});
    // The first "~" splits the tail: "T:\lib\app.jar" goes into the class path with a ";" added,
    // and the rest becomes the command line as it stands.
    StartedProgram program =
        StartProgram(starter, L"\"" + starter + L"\" T:\\lib\\app.jar~" + probe + L" x", &environment);
    ASSERT_TRUE(program.started);
    EXPECT_EQ(WaitForExit(program, 20000), 0u);
    // The starter ends without waiting for the probe, so the record is read only once the whole
    // job is empty.
    EXPECT_TRUE(WaitForJobToEmpty(program, 20000));
    CloseProgram(&program);
    std::string bytes;
    ProbeRecord seen;
    ASSERT_TRUE(ReadTextFile(record, &bytes));
    ASSERT_TRUE(ParseProbeRecord(bytes, &seen));
    EXPECT_EQ(seen.commandLine, probe + L" x");
    EXPECT_EQ(seen.classpath, L"T:\\lib\\app.jar;");
}

TEST(SignedRelease, TheSetupInstallsAndTheRemoverUninstalls)
{
    std::wstring setup = kSigned + L"\\quorvane-setup.exe", folder = L"T:\\signing\\Apps\\" PRODUCT_NAME;
    ASSERT_TRUE(PathExists(setup));
    // An entry left by an earlier run would let the check after the setup pass falsely.
    DeleteProductEntry(KEY_WOW64_32KEY);
    // Starts as true, so a run that never sets it fails the check.
    bool showedWindow = true;
    EXPECT_EQ(RunWatchingWindows(setup, L"\"" + setup + L"\" /S /D=T:\\signing\\Apps", &showedWindow), 0u);
    EXPECT_FALSE(showedWindow);
    EXPECT_TRUE(SameBytes(folder + L"\\starter.exe", kSigned + L"\\starter.exe"));
    EXPECT_TRUE(SameBytes(folder + L"\\remover.exe", kSigned + L"\\remover.exe"));
    EntryValues entry;
    ASSERT_TRUE(ReadUninstallEntry(KEY_WOW64_32KEY, &entry));
    ASSERT_TRUE(PathExists(ProductShortcutPath()));

    ExpectClosing(RunConfirmed(SystemProgramPath(L"uninstaller.exe"), L"uninstaller --remove " PRODUCT_NAME), folder);
    // The remover's own file is the one thing expected to stay behind.
    EXPECT_EQ(FilesBelow(folder), std::vector<std::wstring>{L"remover.exe"});
    EXPECT_FALSE(ReadUninstallEntry(KEY_WOW64_32KEY, &entry));
    EXPECT_FALSE(PathExists(ProductShortcutPath()));
}

}  // namespace
