// Add/Remove Programs as a real client: Wine's uninstaller runs the entry's
// UninstallString, which starts the remover with the install folder.
#include <gtest/gtest.h>

#include <string>

#include "harness.h"
#include "uninstall_entry.h"

namespace {

const char kProduct[] = "Quorvane";

bool Lists(const std::string& listing, const std::string& line)
{
    return ("\n" + listing).find("\n" + line) != std::string::npos;
}

TEST(AddRemovePrograms, RemovesTheProductThroughItsUninstallEntry)
{
    std::string scratch = FreshScratchFolder("arp");
    std::string folder = scratch + "\\Program Files\\Quorvane";
    MakeFolder(folder + "\\lib");
    WriteTextFile(folder + "\\starter.exe", "exe");
    WriteTextFile(folder + "\\lib\\app.jar", "jar");
    DeleteUninstallEntry(kProduct);
    CreateUninstallEntry(kProduct, "Quorvane", "\"" + ProgramPath("remover.exe") + "\" " + folder);
    CreateUninstallEntry("Other", "Other Product", "other.exe");

    std::string uninstaller = SystemProgramPath("uninstaller.exe");
    std::string before = CaptureOutput(uninstaller, "uninstaller --list");
    ASSERT_TRUE(Lists(before, "Quorvane|||Quorvane")) << before;

    StartedProgram removal = StartProgram(uninstaller, "uninstaller --remove Quorvane");
    ASSERT_TRUE(removal.started) << "error " << removal.error;
    MessageBoxView box;
    ASSERT_TRUE(WaitForMessageBox(removal, kProduct, &box));
    EXPECT_EQ(box.text, "Are you sure you want to remove the Quorvane?");
    PressButton(box, IDYES);
    while (IsWindow(box.window))
        Sleep(5);
    ASSERT_TRUE(WaitForMessageBox(removal, kProduct, &box));
    EXPECT_EQ(box.text, "To completely remove the Quorvane, you must manually delete the folder:\r\n\r\n" + folder);
    PressButton(box, IDOK);
    EXPECT_EQ(WaitForExit(removal, 20000), 0u);
    EXPECT_TRUE(WaitForJobToEmpty(removal, 20000));
    CloseProgram(&removal);

    EXPECT_FALSE(PathExists(folder));
    EXPECT_TRUE(PathExists(scratch + "\\Program Files"));
    std::string after = CaptureOutput(uninstaller, "uninstaller --list");
    EXPECT_FALSE(Lists(after, "Quorvane|||")) << after;
    EXPECT_TRUE(Lists(after, "Other|||Other Product")) << after;
    DeleteUninstallEntry("Other");
}

}  // namespace
