// Add/Remove Programs as a real client: the product is registered from the
// .reg file that installers are told to copy, and Wine's uninstaller runs the
// entry's UninstallString, which starts the remover with the install folder.
#include <gtest/gtest.h>

#include <string>

#include "box_check.h"
#include "harness.h"
#include "uninstall_entry.h"

namespace {

const wchar_t kProduct[] = L"Quorvane";

bool Lists(const std::string& listing, const std::string& line)
{
    return ("\n" + listing).find("\n" + line) != std::string::npos;
}

// The .reg file with its folder, C:\Program Files\Quorvane, replaced by folder.
std::string EntryFor(const std::wstring& folder)
{
    std::string text;
    EXPECT_TRUE(ReadTextFile(ProgramPath(L"uninstall-entry.reg"), &text));
    std::string escaped;
    for (char c : Utf8(folder))
        escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
    const std::string placeholder = "C:\\\\Program Files\\\\Quorvane";
    int replaced = 0;
    for (size_t at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at + escaped.size())) {
        text.replace(at, placeholder.size(), escaped);
        ++replaced;
    }
    EXPECT_EQ(replaced, 4) << "DisplayIcon, UninstallString twice, InstallLocation";
    return text;
}

TEST(AddRemovePrograms, RemovesTheProductRegisteredFromTheEntryFile)
{
    std::wstring scratch = FreshScratchFolder(L"arp");
    std::wstring folder = scratch + L"\\Program Files\\Quorvane";
    ASSERT_TRUE(MakeFolder(folder + L"\\lib"));
    ASSERT_TRUE(WriteTextFile(folder + L"\\starter.exe", "exe"));
    ASSERT_TRUE(WriteTextFile(folder + L"\\lib\\app.jar", "jar"));
    ASSERT_TRUE(CopyFileW(ProgramPath(L"remover.exe").c_str(), (folder + L"\\remover.exe").c_str(), FALSE));
    DeleteUninstallEntry(kProduct);
    ASSERT_TRUE(CreateUninstallEntry(L"Other", L"Other Product", L"other.exe"));

    WriteTextFile(scratch + L"\\entry.reg", EntryFor(folder));
    std::wstring regedit = SystemProgramPath(L"regedit.exe");
    CaptureOutput(regedit, L"regedit /S " + scratch + L"\\entry.reg");
    ASSERT_TRUE(UninstallEntryExists(kProduct)) << "regedit did not write the entry in the 32-bit view";

    std::wstring uninstaller = SystemProgramPath(L"uninstaller.exe");
    std::string before = CaptureOutput(uninstaller, L"uninstaller --list");
    ASSERT_TRUE(Lists(before, "Quorvane|||Quorvane")) << before;

    StartedProgram removal = StartProgram(uninstaller, L"uninstaller --remove Quorvane");
    ASSERT_TRUE(removal.started) << "error " << removal.error;
    MessageBoxView box;
    ASSERT_TRUE(WaitForMessageBox(removal, kProduct, &box));
    EXPECT_TRUE(ReadBoxIcon(&box));
    EXPECT_TRUE(BoxIs(box, {L"Are you sure you want to remove the Quorvane?", kProduct, {IDYES, IDNO}, BOX_ICON_QUESTION}));
    AnswerBox(box, IDYES);
    ASSERT_TRUE(WaitForMessageBox(removal, kProduct, &box));
    EXPECT_TRUE(ReadBoxIcon(&box));
    EXPECT_TRUE(BoxIs(box, {L"To completely remove the Quorvane, you must manually delete the folder:\r\n\r\n" + folder,
                            kProduct, {IDOK}, BOX_ICON_NONE}));
    PressButton(box, IDOK);
    EXPECT_EQ(WaitForExit(removal, 20000), 0u);
    EXPECT_TRUE(WaitForJobToEmpty(removal, 20000));
    CloseProgram(&removal);

    // The remover ran from inside the folder: its own file stays, with the folder.
    EXPECT_FALSE(PathExists(folder + L"\\lib"));
    EXPECT_FALSE(PathExists(folder + L"\\starter.exe"));
    EXPECT_TRUE(PathExists(folder + L"\\remover.exe"));
    std::string after = CaptureOutput(uninstaller, L"uninstaller --list");
    EXPECT_FALSE(Lists(after, "Quorvane|||")) << after;
    EXPECT_TRUE(Lists(after, "Other|||Other Product")) << after;
    DeleteUninstallEntry(L"Other");
}

}  // namespace
