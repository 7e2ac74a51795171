// The race the install folder's one handle closes: the install folder is a
// link to a folder outside when the remover opens it, and a process that can
// write beside it exchanges the link for a plain folder just after that open.
// Wine's handle holds the folder outside; a check that read the path again
// would find a plain folder and walk the handle. The remover's whole sequence
// runs in-process and is held just after its open of the install folder
// while the host makes the exchange (exchange-on-request.py), then goes on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exit_codes.h"
#include "harness.h"
#include "product.h"
#include "remover_texts.h"
#include "sequence_recorder_state.h"
#include "uninstall_entry.h"

namespace {

// Runs in a row with the exchange, each way of running; then the controls;
// then runs the other way round. exchange-on-request.py makes
// 2 * kExchangedRuns + 2 + 2 * kReverseRuns cases (CMakeLists.txt).
const int kExchangedRuns = 20;
const int kReverseRuns = 5;

std::wstring Area()
{
    return L"T:\\installswap" + std::to_wstring(GetACP());
}

std::wstring CasePath(int n)
{
    return Area() + L"\\" + std::to_wstring(n);
}

bool EndsWith(const std::wstring& text, const std::wstring& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

class InstallFolderSwap : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(PathExists(Area())) << "run through exchange-on-request.py, which makes " << Utf8(Area());
        RecordedCalls().clear();
        OpenHandles() = 0;
        Script() = SequenceScript();
        DeleteUninstallEntry(kProductName);
    }

    void TearDown() override
    {
        AfterEachOpen() = nullptr;
        Script() = SequenceScript();
        DeleteUninstallEntry(kProductName);
    }

    enum Asking { ASKED, SILENT };
    enum Exchange { NO_EXCHANGE, EXCHANGE_AFTER_OPEN };
    enum FirstAtInstall { LINK_FIRST, PLAIN_FIRST };

    // One run on case n: asked or silent, with the exchange just after the
    // open or without it; PLAIN_FIRST: the plain folder is exchanged into the
    // install folder's place before the run, so that the exchange after the
    // open puts the link back there.
    void RunCase(int n, Asking asking, Exchange exchangeAfterOpen, FirstAtInstall first = LINK_FIRST)
    {
        const bool silent = asking == SILENT, exchange = exchangeAfterOpen == EXCHANGE_AFTER_OPEN,
                   startPlain = first == PLAIN_FIRST;
        SCOPED_TRACE("case " + std::to_string(n) + (silent ? ", silent" : ", asked")
                     + (exchange ? ", exchanged" : ", control") + (startPlain ? ", plain first" : ""));
        const std::wstring base = CasePath(n), install = base + L"\\parent\\" PRODUCT_NAME;
        // Where the plain folder ends up, after an odd or even number of exchanges.
        const bool plainAtInstall = exchange != startPlain;
        const std::wstring plainHome = plainAtInstall ? install : base + L"\\parent\\plain";
        const std::vector<std::wstring> canaries = {base + L"\\outside\\canary.txt",
                                                    base + L"\\outside\\deeper\\canary.txt",
                                                    base + L"\\outside\\app.jar", base + L"\\outside\\lib\\util.jar"};
        ASSERT_TRUE(IsLink(install)) << "the host made no link";
        for (const std::wstring& file : canaries)
            ASSERT_TRUE(PathExists(file)) << Utf8(file);
        ASSERT_TRUE(PathExists(base + L"\\parent\\plain\\lib\\util.jar"));
        if (startPlain) {
            ASSERT_TRUE(ExchangeOnTheHost(Area(), n)) << "the host made no exchange";
            ASSERT_FALSE(IsLink(install));
            ASSERT_TRUE(PathExists(install + L"\\lib\\util.jar"));
        }
        ASSERT_TRUE(CreateUninstallEntry(kProductName, kProductName, L"x"));

        Script() = SequenceScript();
        Script().answers = {IDYES, IDOK};
        bool requested = false, exchanged = false;
        AfterEachOpen() = [&](const std::wstring& path) {
            if (exchange && !requested && EndsWith(path, L"\\" + std::to_wstring(n) + L"\\parent\\" PRODUCT_NAME)) {
                requested = true;
                exchanged = ExchangeOnTheHost(Area(), n);
            }
        };
        std::wstring tail = (silent ? L"/S " : L"") + install;
        std::vector<wchar_t> argument(tail.begin(), tail.end());
        argument.push_back(0);
        int code = RecordedRemoverMain(GetModuleHandleW(NULL), NULL, argument.data(), SW_SHOWNORMAL);
        AfterEachOpen() = nullptr;

        if (exchange) {
            ASSERT_TRUE(requested) << "the remover never opened the install folder";
            ASSERT_TRUE(exchanged) << "the host made no exchange";
        }
        EXPECT_EQ(IsLink(install), !plainAtInstall) << "the link is not where the exchanges put it";
        for (const std::wstring& file : canaries)
            EXPECT_TRUE(PathExists(file)) << "the folder outside was walked: " << Utf8(file);
        // What the path names now was never what the remover opened: not walked either.
        EXPECT_TRUE(PathExists(plainHome + L"\\app.jar"));
        EXPECT_TRUE(PathExists(plainHome + L"\\lib\\util.jar"));
        if (silent && startPlain) {
            // Wine's handle keeps the name it was opened by, not the one its
            // folder has after the exchange: it reads as the install folder,
            // and the walk's opens inside it, made by that name, reach the
            // link and find nothing they listed, so all of it stays. (Windows
            // follows the rename, and the handle reads as a link.)
            EXPECT_TRUE(code == SILENT_FILES_STAYED || code == SILENT_REFUSED) << code;
            EXPECT_TRUE(Script().boxes.empty());
            EXPECT_TRUE(UninstallEntryExists(kProductName));
        } else if (silent) {
            EXPECT_EQ(code, SILENT_REFUSED);
            EXPECT_TRUE(Script().boxes.empty());
            EXPECT_TRUE(UninstallEntryExists(kProductName));
        } else {
            EXPECT_EQ(code, 0);
            ASSERT_EQ(Script().boxes.size(), 2u);
            EXPECT_EQ(Script().boxes[0].text, kConfirm);
            EXPECT_EQ(Script().boxes[0].style, static_cast<UINT>(MB_YESNO | MB_ICONQUESTION));
            EXPECT_EQ(Script().boxes[1].text, kClosingPrefix + install);
            EXPECT_EQ(Script().boxes[1].style, static_cast<UINT>(MB_OK));
            EXPECT_FALSE(UninstallEntryExists(kProductName));
        }
        EXPECT_EQ(Script().unscripted, 0);
    }
};

TEST_F(InstallFolderSwap, LinkExchangedForAPlainFolderJustAfterItsOpenIsNeverWalked)
{
    for (int run = 0; run < kExchangedRuns; ++run)
        RunCase(run, ASKED, EXCHANGE_AFTER_OPEN);
    for (int run = 0; run < kExchangedRuns; ++run)
        RunCase(kExchangedRuns + run, SILENT, EXCHANGE_AFTER_OPEN);
}

TEST_F(InstallFolderSwap, WithoutTheExchangeTheLinkIsLeftAsItIs)
{
    RunCase(2 * kExchangedRuns, ASKED, NO_EXCHANGE);
    RunCase(2 * kExchangedRuns + 1, SILENT, NO_EXCHANGE);
}

// The other way round: the plain folder opened, a link exchanged into its
// place. The handle then sits elsewhere than the path says, and what it
// holds is not walked either; nothing outside is reached.
TEST_F(InstallFolderSwap, PlainFolderExchangedForALinkJustAfterItsOpenIsLeftToo)
{
    const int first = 2 * kExchangedRuns + 2;
    for (int run = 0; run < kReverseRuns; ++run)
        RunCase(first + run, ASKED, EXCHANGE_AFTER_OPEN, PLAIN_FIRST);
    for (int run = 0; run < kReverseRuns; ++run)
        RunCase(first + kReverseRuns + run, SILENT, EXCHANGE_AFTER_OPEN, PLAIN_FIRST);
}

}  // namespace
