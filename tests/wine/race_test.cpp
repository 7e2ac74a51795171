// The race the walk through handles closes: a process that can write in the
// install folder swaps a subfolder for a link to a folder outside after the
// walk listed it and before the walk opens it. The walk is held just before
// that open while the host makes the swap (swap-on-request.sh), then goes on.
#include <gtest/gtest.h>

#include <string>

#include "api_recorder_state.h"
#include "harness.h"
#include "tree.h"

namespace {

const std::wstring kRace = L"T:\\race";

// Asks the host to swap case n's subfolder, and waits until it has.
bool SwapOnTheHost(int n)
{
    std::wstring request = kRace + L"\\request";
    WriteTextFile(request + L".partial", std::to_string(n));
    if (!MoveFileExW((request + L".partial").c_str(), request.c_str(), MOVEFILE_REPLACE_EXISTING))
        return false;
    std::wstring swapped = kRace + L"\\" + std::to_wstring(n) + L"\\swapped";
    for (int waited = 0; waited < 20000; waited += 5) {
        if (PathExists(swapped))
            return true;
        Sleep(5);
    }
    return false;
}

TEST(WalkRace, SubfolderSwappedForALinkWhileTheWalkRunsIsNeverFollowed)
{
    ASSERT_TRUE(PathExists(kRace)) << "run through swap-on-request.sh, which makes " << Utf8(kRace);
    static FolderWalk walk;
    for (int n = 0; n < 25; ++n) {
        SCOPED_TRACE(n);
        std::wstring base = kRace + L"\\" + std::to_wstring(n), install = base + L"\\install";
        for (const wchar_t* folder : {L"\\install\\sub\\inner", L"\\outside\\deeper"})
            MakeFolder(base + folder);
        for (const wchar_t* file : {L"\\install\\a.txt", L"\\install\\sub\\x.txt", L"\\install\\sub\\inner\\y.txt",
                                    L"\\outside\\canary.txt", L"\\outside\\deeper\\canary.txt"}) {
            WriteTextFile(base + file, "x");
            ASSERT_TRUE(PathExists(base + file)) << Utf8(file);
        }

        RecordedCalls().clear();
        OpenHandles() = 0;
        bool swapped = false;
        BeforeEachOpen() = [&](const std::wstring& path) {
            if (path == install + L"\\sub" && !swapped)
                swapped = SwapOnTheHost(n);
        };
        HANDLE folder = CreateFileW(LongPath(install).c_str(), DELETE | FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, NULL);
        ASSERT_NE(folder, INVALID_HANDLE_VALUE);
        NameRecordedHandle(folder, install);
        StartFolderWalk(&walk, folder);
        EXPECT_EQ(DeleteFolderTree(&walk, folder), 0) << "the swapped-in link stays, and so does its folder";
        CloseHandle(folder);
        BeforeEachOpen() = nullptr;

        ASSERT_TRUE(swapped) << "the host made no swap";
        EXPECT_TRUE(IsLink(install + L"\\sub"));
        EXPECT_TRUE(PathExists(base + L"\\outside\\canary.txt"));
        EXPECT_TRUE(PathExists(base + L"\\outside\\deeper\\canary.txt"));
        EXPECT_TRUE(PathExists(base + L"\\moved\\inner\\y.txt")) << "the folder moved out of the tree was touched";
        for (const std::wstring& call : RecordedCalls())
            EXPECT_EQ(call.find(install + L"\\sub\\"), std::wstring::npos) << Utf8(call);
        EXPECT_EQ(OpenHandles(), 0);
    }
}

}  // namespace
