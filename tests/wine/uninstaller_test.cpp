// Add/Remove Programs as a real client: the product is registered from the
// .reg file that installers are told to copy, imported the README's way
// (`reg import FILE /reg:32`), and Wine's uninstaller runs the entry's
// UninstallString, which starts the remover with the install folder. Built
// for a 64-bit prefix and for a 32-bit one (QUORVANE_WINDOWS_BITS).
#include <gtest/gtest.h>

#include <string>

#include "harness.h"
#include "packager_support.h"
#include "product.h"
#include "remover_fixture.h"
#include "uninstall_entry.h"

namespace {

// Each run starts and ends without the product's entry in either registry view, so a listing or a
// missing key can only come from the test itself. The parameter is the install folder relative to
// the scratch folder, with its leading backslash.
class AddRemovePrograms : public testing::TestWithParam<std::wstring> {
protected:
    void SetUp() override
    {
        // Checked before anything is deleted: a fatal failure here leaves SetUp at once and
        // googletest skips the test body, though TearDown still runs.
        ASSERT_EQ(HasTwoRegistryViews(), QUORVANE_WINDOWS_BITS == 64) << "not the kind of Windows this build is for";
        ASSERT_TRUE(DeleteUninstallEntry(kProductName, kView32));
        ASSERT_TRUE(DeleteUninstallEntry(kProductName, kView64));
    }

    void TearDown() override
    {
        // Results are ignored because a passing run has already removed the product's entry, and a
        // failed one may have stopped before creating "Other".
        DeleteUninstallEntry(kProductName, kView32);
        DeleteUninstallEntry(kProductName, kView64);
        DeleteUninstallEntry(L"Other", kView32);
    }
};

// Looks only at the text of the file and leaves the registry alone; the import is exercised by the
// parameterized test below.
TEST(EntryFile, NamesThePlainKeyInUtf16WithEveryValue)
{
    std::wstring text;
    ASSERT_TRUE(ReadEntryFile(&text)) << "not UTF-16LE with a byte-order mark";
    // 38 is the length of the header with its line end: 36 characters plus CR and LF. A changed
    // header needs a new count.
    EXPECT_EQ(text.compare(0, 38, L"Windows Registry Editor Version 5.00\r\n"), 0);
    EXPECT_NE(
        text.find(L"\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" PRODUCT_NAME
                  "]\r\n"),
        std::wstring::npos);
    // The key must be the plain one, since the 32-bit view is chosen by /reg:32 at import and not
    // by the path in the file.
    EXPECT_EQ(text.find(L"WOW6432Node]"), std::wstring::npos);
    EXPECT_EQ(text.find(L"[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node"), std::wstring::npos);
    // Each value is searched for with a line end on both sides, so only a whole line matches:
    // trailing text fails, and so does a last value with no line end after it.
    for (const wchar_t* line :
         {L"\"DisplayName\"=\"" PRODUCT_NAME "\"",
          L"\"DisplayIcon\"=\"C:\\\\Program Files\\\\" PRODUCT_NAME "\\\\remover.exe,0\"",
          L"\"UninstallString\"=\"\\\"C:\\\\Program Files\\\\" PRODUCT_NAME "\\\\remover.exe\\\" \\\"C:\\\\Program "
          L"Files\\\\" PRODUCT_NAME "\\\"\"",
          L"\"QuietUninstallString\"=\"\\\"C:\\\\Program Files\\\\" PRODUCT_NAME "\\\\remover.exe\\\" /S "
          L"\\\"C:\\\\Program Files\\\\" PRODUCT_NAME "\\\"\"",
          L"\"InstallLocation\"=\"C:\\\\Program Files\\\\" PRODUCT_NAME "\"", L"\"NoModify\"=dword:00000001",
          L"\"NoRepair\"=dword:00000001"})
        EXPECT_NE(text.find(std::wstring(L"\r\n") + line + L"\r\n"), std::wstring::npos) << Utf8(line);
}

TEST_P(AddRemovePrograms, ListsAndRemovesTheProductImportedTheReadmesWay)
{
    std::wstring scratch = FreshScratchFolder(L"arp");
    std::wstring folder = scratch + GetParam();
    ASSERT_TRUE(MakeFolder(folder + L"\\lib"));
    ASSERT_TRUE(WriteTextFile(folder + L"\\starter.exe", "exe"));
    ASSERT_TRUE(WriteTextFile(folder + L"\\lib\\app.jar", "jar"));
    // The imported UninstallString names remover.exe inside the install folder, so the real
    // program has to be there before the uninstaller runs.
    ASSERT_TRUE(CopyFileW(ProgramPath(L"remover.exe").c_str(), (folder + L"\\remover.exe").c_str(), FALSE));
    // A second entry that must outlive the removal, which shows that only the product's own key
    // was deleted.
    ASSERT_TRUE(CreateUninstallEntry(L"Other", L"Other Product", L"other.exe"));

    std::wstring shipped;
    ASSERT_TRUE(ReadEntryFile(&shipped));
    int replaced = 0;
    std::wstring entry = EntryFileFor(shipped, folder, &replaced);
    // One path in DisplayIcon, two in each of the uninstall strings and one in InstallLocation
    // make 1 + 2 + 2 + 1 = 6. A path added to the shipped file changes this count.
    EXPECT_EQ(replaced, 6) << "DisplayIcon, UninstallString and QuietUninstallString twice each, InstallLocation";
    ASSERT_TRUE(WriteUtf16File(scratch + L"\\uninstall-entry.reg", entry));
    ASSERT_TRUE(ImportEntryFile(scratch + L"\\uninstall-entry.reg"));

    // In the view the remover's own calls see, with the folder as it was written.
    std::wstring value;
    ASSERT_TRUE(ReadUninstallValue(kProductName, L"UninstallString", &value, kView32))
        << "reg import /reg:32 did not write the 32-bit view";
    // The import has undone the .reg escaping, so single backslashes and bare quotes are expected
    // here. Program and folder are quoted separately because either may contain spaces, as in
    // "Program Files".
    EXPECT_EQ(value, L"\"" + folder + L"\\remover.exe\" \"" + folder + L"\"");
    ASSERT_TRUE(ReadUninstallValue(kProductName, L"QuietUninstallString", &value, kView32));
    EXPECT_EQ(value, L"\"" + folder + L"\\remover.exe\" /S \"" + folder + L"\"");
    ASSERT_TRUE(ReadUninstallValue(kProductName, L"InstallLocation", &value, kView32));
    EXPECT_EQ(value, folder);
    // With a single registry view there is no other place the import could have wrongly written
    // to, so the check applies to 64-bit Windows only.
    if (HasTwoRegistryViews()) {
        EXPECT_FALSE(UninstallEntryExists(kProductName, kView64)) << "/reg:32 wrote the 64-bit view";
    }

    std::wstring uninstaller = SystemProgramPath(L"uninstaller.exe");
    std::string before = ProgramsListed();
    // Key name and display name are the same for the product, hence the name on both sides of the
    // separator. Without this check, its absence after the removal would prove nothing.
    ASSERT_TRUE(Lists(before, PRODUCT_NAME "|||" PRODUCT_NAME)) << before;

    ExpectClosing(RunConfirmed(uninstaller, L"uninstaller --remove " PRODUCT_NAME), folder);

    // The remover ran from inside the folder: its own file stays, with the folder.
    EXPECT_FALSE(PathExists(folder + L"\\lib"));
    EXPECT_FALSE(PathExists(folder + L"\\starter.exe"));
    EXPECT_TRUE(PathExists(folder + L"\\remover.exe"));
    EXPECT_FALSE(UninstallEntryExists(kProductName, kView32));
    std::string after = ProgramsListed();
    // The pattern ends at the separator, so a leftover row counts whatever display name it shows.
    EXPECT_FALSE(Lists(after, PRODUCT_NAME "|||")) << after;
    EXPECT_TRUE(Lists(after, "Other|||Other Product")) << after;
}

// A plain install folder, and one whose names no 8-bit code page holds together.
INSTANTIATE_TEST_SUITE_P(Folders, AddRemovePrograms,
                         testing::Values(std::wstring(L"\\Program Files\\" PRODUCT_NAME),
                                         std::wstring(L"\\\x041f\x0440\x043e\x0433\x0440\x0430\x043c\x043c\x044b\\"
                                                      L"\x30af\x30aa\x30fc\x30f4\x6570\x636e\\" PRODUCT_NAME)),
                         [](const testing::TestParamInfo<std::wstring>& info) {
                             // Names follow the order of the values above, so reordering them
                             // swaps the labels. A third folder needs its own name, as googletest
                             // rejects duplicates and accepts only letters, digits and
                             // underscores.
                             return info.index == 0 ? std::string("ProgramFiles") : std::string("CyrillicAndCjk");
                         });

}  // namespace
