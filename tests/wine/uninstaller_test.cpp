// Add/Remove Programs as a real client: Wine's uninstaller runs the entry's
// UninstallString, which starts the remover with the install folder.
#include <gtest/gtest.h>

#include <string>

#include "harness.h"
#include "uninstall_entry.h"

namespace {

const wchar_t kProduct[] = L"Quorvane";

bool Lists(const std::string& listing, const std::string& line)
{
    return ("\n" + listing).find("\n" + line) != std::string::npos;
}

TEST(AddRemovePrograms, RemovesTheProductThroughItsUninstallEntry)
{
    std::wstring scratch = FreshScratchFolder(L"arp");
    std::wstring folder = scratch + L"\\Program Files\\Quorvane";
    MakeFolder(folder + L"\\lib");
    WriteTextFile(folder + L"\\starter.exe", "exe");
    WriteTextFile(folder + L"\\lib\\app.jar", "jar");
    DeleteUninstallEntry(kProduct);
    CreateUninstallEntry(kProduct, L"Quorvane", L"\"" + ProgramPath(L"remover.exe") + L"\" " + folder);
    CreateUninstallEntry(L"Other", L"Other Product", L"other.exe");

    std::wstring uninstaller = SystemProgramPath(L"uninstaller.exe");
    std::string before = CaptureOutput(uninstaller, L"uninstaller --list");
    ASSERT_TRUE(Lists(before, "Quorvane|||Quorvane")) << before;

    StartedProgram removal = StartProgram(uninstaller, L"uninstaller --remove Quorvane");
    ASSERT_TRUE(removal.started) << "error " << removal.error;
    MessageBoxView box;
    ASSERT_TRUE(WaitForMessageBox(removal, kProduct, &box));
    EXPECT_EQ(box.text, L"Are you sure you want to remove the Quorvane?");
    AnswerBox(box, IDYES);
    ASSERT_TRUE(WaitForMessageBox(removal, kProduct, &box));
    EXPECT_EQ(box.text, L"To completely remove the Quorvane, you must manually delete the folder:\r\n\r\n" + folder);
    PressButton(box, IDOK);
    EXPECT_EQ(WaitForExit(removal, 20000), 0u);
    EXPECT_TRUE(WaitForJobToEmpty(removal, 20000));
    CloseProgram(&removal);

    EXPECT_FALSE(PathExists(folder));
    EXPECT_TRUE(PathExists(scratch + L"\\Program Files"));
    std::string after = CaptureOutput(uninstaller, L"uninstaller --list");
    EXPECT_FALSE(Lists(after, "Quorvane|||")) << after;
    EXPECT_TRUE(Lists(after, "Other|||Other Product")) << after;
    DeleteUninstallEntry(L"Other");
}

}  // namespace
