// The trace build's remover (./build trace): run silent on a tree with a
// read-only file, it writes %TEMP%\Quorvane-remover.log, UTF-16LE with a
// byte-order mark, naming the protected set, the folder's check and the file
// that stayed with the status the platform gave its delete.
#include <gtest/gtest.h>

#include <string>

#include "exit_codes.h"
#include "harness.h"
#include "remover_fixture.h"

namespace {

class TraceLog : public RemoverTest {
protected:
    TraceLog()
        : RemoverTest(L"trace")
    {
    }

    void SetUp() override
    {
        RemoverTest::SetUp();
        if (HasFatalFailure())
            return;
        trace_ = ProgramPath(L"remover_trace.exe");
        ASSERT_TRUE(PathExists(trace_)) << "remover_trace.exe is built next to the tests";
        WCHAR temp[MAX_PATH];
        DWORD length = GetTempPathW(MAX_PATH, temp);
        ASSERT_TRUE(length > 0 && length < MAX_PATH);
        log_ = std::wstring(temp) + L"Quorvane-remover.log";
        ASSERT_TRUE(DeleteFileW(log_.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND) << Utf8(log_);
    }

    // The log as UTF-16 text, its byte-order mark checked and taken off.
    std::wstring ReadLog()
    {
        std::string bytes;
        std::wstring text;
        EXPECT_TRUE(ReadTextFile(log_, &bytes)) << Utf8(log_);
        EXPECT_TRUE(DecodeUtf16Le(bytes, &text)) << "the log is no UTF-16LE text with its byte-order mark";
        return text;
    }

    std::wstring trace_, log_;
};

TEST_F(TraceLog, NamesTheFileThatStayedWithItsStatus)
{
    std::wstring folder = MakeInstallFolder(scratch_ + L"\\Quorvane");
    std::wstring kept = folder + L"\\kept.txt";
    ASSERT_TRUE(WriteTextFile(kept, "kept"));
    ASSERT_TRUE(SetFileAttributesW(kept.c_str(), FILE_ATTRIBUTE_READONLY));

    BoxedRun run = RunWatched(trace_, L"\"" + trace_ + L"\" /S " + folder, 3000);

    EXPECT_EQ(run.exitCode, static_cast<DWORD>(SILENT_FILES_STAYED)) << Joined(run.otherWindows);
    EXPECT_TRUE(PathExists(kept));
    std::wstring log = ReadLog();
    EXPECT_NE(log.find(L"protected: whole "), std::wstring::npos) << Utf8(log);
    EXPECT_NE(log.find(L"folder: to walk " + folder + L"\r\n"), std::wstring::npos) << Utf8(log);
    // STATUS_CANNOT_DELETE: the delete disposition of a read-only file.
    EXPECT_NE(log.find(L"stays: disposition 0xC0000121 kept.txt\r\n"), std::wstring::npos) << Utf8(log);
    EXPECT_NE(log.find(L"tree: stayed "), std::wstring::npos) << Utf8(log);
    SetFileAttributesW(kept.c_str(), FILE_ATTRIBUTE_NORMAL);
}

}  // namespace
