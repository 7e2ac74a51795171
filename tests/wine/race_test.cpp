// The race the walk through handles closes: a process that can write in the
// install folder swaps a subfolder for a link to a folder outside after the
// walk listed it and before the walk opens it. The walk is held just before
// that open while the host makes the swap (exchange-on-request.py
// --subfolder, which also makes each case's folders and the link), then goes on.
#include <gtest/gtest.h>

#include <string>

#include "api_recorder_state.h"
#include "harness.h"
#include "tree.h"

namespace {

const std::wstring kRace = L"T:\\race";
// exchange-on-request.py makes as many cases (CMakeLists.txt).
const int kCases = 25;

TEST(WalkRace, SubfolderSwappedForALinkWhileTheWalkRunsIsNeverFollowed)
{
    ASSERT_TRUE(PathExists(kRace)) << "run through exchange-on-request.py, which makes " << Utf8(kRace);
    static FolderWalk walk;
    for (int n = 0; n < kCases; ++n) {
        SCOPED_TRACE(n);
        std::wstring base = kRace + L"\\" + std::to_wstring(n), install = base + L"\\install";
        for (const wchar_t* file : {L"\\install\\a.txt", L"\\install\\sub\\x.txt", L"\\install\\sub\\inner\\y.txt",
                                    L"\\outside\\canary.txt", L"\\outside\\deeper\\canary.txt"})
            ASSERT_TRUE(PathExists(base + file)) << "the host made no " << Utf8(file);
        ASSERT_FALSE(IsLink(install + L"\\sub")) << "the subfolder is a link before the swap";
        ASSERT_TRUE(IsLink(base + L"\\moved")) << "the host made no link";

        RecordedCalls().clear();
        OpenHandles() = 0;
        bool swapped = false;
        BeforeEachOpen() = [&](const std::wstring& path) {
            if (path == install + L"\\sub" && !swapped)
                swapped = ExchangeOnTheHost(kRace, n);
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
