// The install folder in the forms a user or a setup may give it that its
// final path spells otherwise: past MAX_PATH (Wine's GetFinalPathNameByHandleW
// fails there) and by an 8.3 short name as its last part (Wine gives short
// names, as NTFS does). The real remover, boxed and silent.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exit_codes.h"
#include "harness.h"
#include "product.h"
#include "remover_fixture.h"
#include "uninstall_entry.h"

namespace {

const DWORD kWatchMs = 1500;

class InstallFolderForms : public RemoverTest {
protected:
    InstallFolderForms()
        : RemoverTest(L"forms")
    {
    }

    void TearDown() override { DeleteUninstallEntry(kProductName); }

    // A folder of exactly length units below the scratch folder, its last part the product's name.
    std::wstring FolderOfLength(size_t length) const
    {
        std::wstring folder = scratch_;
        const std::wstring last = L"\\" PRODUCT_NAME;
        while (folder.size() + last.size() < length) {
            size_t room = length - last.size() - folder.size() - 1;
            folder += L"\\" + std::wstring(room > 200 ? 200 : room, L'n');
        }
        return folder + last;
    }

    void Register()
    {
        ASSERT_TRUE(CreateUninstallEntry(kProductName, kProductName, L"\"" + remover_ + L"\" x"));
        ASSERT_TRUE(UninstallEntryExists(kProductName));
    }

    // The folder given as argument, made whole at made, removed by a run of each kind.
    void ExpectRemoved(const std::wstring& made, const std::wstring& argument, bool silent)
    {
        MakeInstallFolder(made);
        ASSERT_TRUE(HoldsInstallTree(made)) << Utf8(made.substr(0, 200));
        Register();
        if (silent) {
            BoxedRun run = RunWatched(remover_, RemoverLine(L"/S " + argument), kWatchMs);
            EXPECT_TRUE(run.otherWindows.empty()) << Joined(run.otherWindows);
            EXPECT_EQ(run.exitCode, static_cast<DWORD>(SILENT_TREE_GONE));
        } else {
            ExpectClosing(RunConfirmed(remover_, RemoverLine(argument)), argument);
        }
        EXPECT_FALSE(PathExists(made)) << Utf8(made.substr(0, 200));
        EXPECT_FALSE(UninstallEntryExists(kProductName));
    }
};

TEST_F(InstallFolderForms, FoldersOfEveryLengthToTheHostsLimitGoWholeBoxedAndSilent)
{
    // 259 and 260 either side of MAX_PATH with its terminator; 600 and 2,000
    // well past it (the host's limit is some 4,060 units below T:).
    for (size_t length : {259u, 260u, 600u, 2000u}) {
        for (bool silent : {false, true}) {
            SCOPED_TRACE(std::to_string(length) + (silent ? " units, silent" : " units, asked"));
            std::wstring folder = FolderOfLength(length);
            ASSERT_EQ(folder.size(), length);
            std::wstring parent = folder.substr(0, folder.rfind(L'\\'));
            std::wstring beside = parent + L"\\beside.txt";
            ASSERT_TRUE(MakeFolder(parent) && WriteTextFile(beside, "keep"));
            ExpectRemoved(folder, folder, silent);
            EXPECT_TRUE(PathExists(beside)) << "the folder's parent was walked";
        }
    }
}

TEST_F(InstallFolderForms, ShortNameAsTheLastPartGoesAndNothingBesideIt)
{
    for (bool silent : {false, true}) {
        SCOPED_TRACE(silent ? "silent" : "asked");
        std::wstring parent = scratch_ + (silent ? L"\\silent" : L"\\asked");
        std::wstring folder = parent + L"\\" PRODUCT_NAME " Long Folder Name";
        ASSERT_TRUE(MakeFolder(folder));
        ASSERT_TRUE(MakeFolder(parent + L"\\" PRODUCT_NAME " Other"));
        ASSERT_TRUE(WriteTextFile(parent + L"\\" PRODUCT_NAME " Other\\keep.txt", "keep"));
        wchar_t shortPath[MAX_PATH];
        DWORD length = GetShortPathNameW(folder.c_str(), shortPath, MAX_PATH);
        ASSERT_TRUE(length > 0 && length < MAX_PATH);
        std::wstring shortName = std::wstring(shortPath, length);
        shortName = shortName.substr(shortName.rfind(L'\\') + 1);
        ASSERT_NE(shortName, L"" PRODUCT_NAME " Long Folder Name") << "the platform gave no short name";
        ASSERT_LE(shortName.size(), 12u);
        ExpectRemoved(folder, parent + L"\\" + shortName, silent);
        EXPECT_TRUE(PathExists(parent + L"\\" PRODUCT_NAME " Other\\keep.txt"));
    }
}

}  // namespace
