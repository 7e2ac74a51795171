// Every box of both programs in the language of the locale this test runs in
// (its wrapper sets LC_ALL; the locale's name is the one argument after the
// gtest flags), compared whole with the text docs/translations.md holds for
// that language, its inserts put in: caption, buttons and icon as in English.
// English in en_US and in a locale without a table of its own (sv_SE).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "documented_texts.h"
#include "remover_fixture.h"

namespace {

struct LocaleRow {
    const char* locale;    // as the wrapper's LC_ALL names it, without ".UTF-8"
    const char* language;  // the table docs/translations.md gives for it
    LANGID uiLanguage;     // what Wine makes of the locale: the set-up's check
    UINT codePage;
};

const LocaleRow kLocales[] = {
    {"en_US", "en", 0x0409, 1252},      {"sv_SE", "en", 0x041D, 1252},      {"de_DE", "de", 0x0407, 1252},
    {"fr_FR", "fr", 0x040C, 1252},      {"es_ES", "es", 0x0C0A, 1252},      {"it_IT", "it", 0x0410, 1252},
    {"pt_BR", "pt", 0x0416, 1252},      {"nl_NL", "nl", 0x0413, 1252},      {"pl_PL", "pl", 0x0415, 1250},
    {"ru_RU", "ru", 0x0419, 1251},      {"ja_JP", "ja", 0x0411, 932},       {"zh_CN", "zh-Hans", 0x0804, 936},
    {"zh_TW", "zh-Hant", 0x0404, 950},  {"ko_KR", "ko", 0x0412, 949},
};

const wchar_t kCaption[] = L"Quorvane";
std::string gLocale;

const LocaleRow* FindLocale(const std::string& name)
{
    for (const LocaleRow& row : kLocales) {
        if (name == row.locale)
            return &row;
    }
    return NULL;
}

struct Insert {
    std::wstring marker, text;
};

// The documented pattern with each marker replaced, left to right; an
// inserted text is not looked at again.
std::wstring Filled(const std::wstring& pattern, const std::vector<Insert>& inserts)
{
    std::wstring filled;
    for (size_t at = 0; at < pattern.size();) {
        const Insert* found = NULL;
        for (const Insert& insert : inserts) {
            if (pattern.compare(at, insert.marker.size(), insert.marker) == 0)
                found = &insert;
        }
        if (found != NULL) {
            filled += found->text;
            at += found->marker.size();
        } else {
            filled += pattern[at++];
        }
    }
    return filled;
}

// Windows' own reason for error, as the starter is to show it.
std::wstring SystemReason(DWORD error)
{
    wchar_t text[1024] = {};
    DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, NULL, error, 0, text,
                                  1024, NULL);
    std::wstring reason(text, length);
    while (!reason.empty() && (reason.back() == L'\r' || reason.back() == L'\n'))
        reason.pop_back();
    return reason;
}

class Texts : public testing::Test {
protected:
    void SetUp() override
    {
        row_ = FindLocale(gLocale);
        ASSERT_TRUE(row_ != NULL) << "no row for the locale \"" << gLocale << "\" given after the gtest flags";
        ASSERT_EQ(GetUserDefaultUILanguage(), row_->uiLanguage) << "the wrapper's LC_ALL is not " << gLocale;
        ASSERT_EQ(GetACP(), row_->codePage);
        std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
        scratch_ = FreshScratchFolder(L"texts\\" + std::wstring(gLocale.begin(), gLocale.end()) + L"\\"
                                      + std::wstring(name.begin(), name.end()));
        ASSERT_TRUE(PathExists(scratch_)) << Utf8(scratch_);
    }

    // The text id in this locale's language, its inserts put in.
    std::wstring Text(const char* id, const std::vector<Insert>& inserts = {}) const
    {
        for (const DocumentedText& text : kDocumentedTexts) {
            if (std::string(text.text) == id && std::string(text.language) == row_->language) {
                std::vector<Insert> all = inserts;
                all.push_back({L"{product}", kCaption});
                return Filled(text.pattern, all);
            }
        }
        ADD_FAILURE() << "docs/translations.md has no " << id << " in " << row_->language;
        return L"";
    }

    // A folder no one made, holding what a text operation could take for an
    // insert: a "%" and FormatMessage's "%1", and the markers themselves.
    std::wstring OddFolder() const { return scratch_ + L"\\100% %1 {folder} {product} %%"; }

    BoxedRun Run(const wchar_t* program, const std::wstring& tail, const std::vector<int>& answers,
                 const std::wstring* environment = NULL)
    {
        std::wstring path = ProgramPath(program);
        EXPECT_TRUE(PathExists(path)) << Utf8(path);
        BoxScript script;
        script.answers = answers;
        script.environment = environment;
        return RunAnswering(path, L"\"" + path + L"\" " + tail, script);
    }

    const LocaleRow* row_ = NULL;
    std::wstring scratch_;
};

typedef Texts RemoverTexts;
typedef Texts StarterTexts;

TEST_F(RemoverTexts, NoFolderSaysWhereToStartFrom)
{
    BoxedRun run = Run(L"remover.exe", L"", {IDOK});
    EXPECT_EQ(run.exitCode, 0u);
    ASSERT_EQ(run.boxes.size(), 1u);
    EXPECT_TRUE(BoxIs(run.boxes[0], {Text("TEXT_USE_CONTROL_PANEL"), kCaption, {IDOK}, BOX_ICON_NONE}));
}

TEST_F(RemoverTexts, ConfirmationThenTheFolderToDeleteByHand)
{
    std::wstring folder = OddFolder();
    ASSERT_FALSE(PathExists(folder));
    BoxedRun run = Run(L"remover.exe", folder, {IDYES, IDOK});
    EXPECT_EQ(run.exitCode, 0u);
    ASSERT_EQ(run.boxes.size(), 2u);
    EXPECT_TRUE(BoxIs(run.boxes[0], {Text("TEXT_CONFIRM_REMOVAL"), kCaption, {IDYES, IDNO}, BOX_ICON_QUESTION}));
    EXPECT_TRUE(BoxIs(run.boxes[1], {Text("TEXT_DELETE_BY_HAND", {{L"{folder}", folder}}), kCaption, {IDOK},
                                     BOX_ICON_NONE}));
}

TEST_F(RemoverTexts, RefusedFolderGetsTheWarning)
{
    // A path with a ".." part is refused, whatever it names.
    std::wstring argument = OddFolder() + L"\\..\\x";
    BoxedRun run = Run(L"remover.exe", argument, {IDYES, IDOK});
    EXPECT_EQ(run.exitCode, 0u);
    ASSERT_EQ(run.boxes.size(), 2u);
    EXPECT_TRUE(BoxIs(run.boxes[0], {Text("TEXT_CONFIRM_REMOVAL"), kCaption, {IDYES, IDNO}, BOX_ICON_QUESTION}));
    EXPECT_TRUE(BoxIs(run.boxes[1], {Text("TEXT_FOLDER_KEPT", {{L"{folder}", argument}}), kCaption, {IDOK},
                                     BOX_ICON_WARNING}));
}

TEST_F(StarterTexts, ShortcutWithoutAProgram)
{
    BoxedRun run = Run(L"starter.exe", L"lib\\app.jar", {IDOK});
    EXPECT_EQ(run.exitCode, 0u);
    ASSERT_EQ(run.boxes.size(), 1u);
    EXPECT_TRUE(BoxIs(run.boxes[0], {Text("TEXT_NO_PROGRAM"), kCaption, {IDOK}, BOX_ICON_ERROR}));
}

TEST_F(StarterTexts, ClassPathTooLong)
{
    std::wstring environment = EnvironmentBlock({L"classpath=" + std::wstring(32000, L'p')});
    BoxedRun run = Run(L"starter.exe", std::wstring(1000, L'e') + L"~javaw.exe", {IDOK}, &environment);
    EXPECT_EQ(run.exitCode, 0u);
    ASSERT_EQ(run.boxes.size(), 1u);
    EXPECT_TRUE(BoxIs(run.boxes[0], {Text("TEXT_CLASS_PATH_TOO_LONG"), kCaption, {IDOK}, BOX_ICON_ERROR}));
}

TEST_F(StarterTexts, CommandThatCannotStartIsNamedWithWindowsReason)
{
    ASSERT_TRUE(MakeFolder(OddFolder())) << Utf8(OddFolder());
    std::wstring command = L"\"" + OddFolder() + L"\\missing {reason}.exe\" {command} 100%";
    std::wstring reason = SystemReason(ERROR_FILE_NOT_FOUND);
    ASSERT_FALSE(reason.empty()) << "Windows has a text for ERROR_FILE_NOT_FOUND";
    BoxedRun run = Run(L"starter.exe", L"lib\\app.jar~" + command, {IDOK});
    EXPECT_EQ(run.exitCode, 0u);
    ASSERT_EQ(run.boxes.size(), 1u);
    EXPECT_TRUE(BoxIs(run.boxes[0], {Text("TEXT_START_FAILURE", {{L"{command}", command}, {L"{reason}", reason}}),
                                     kCaption, {IDOK}, BOX_ICON_ERROR}));
}

}  // namespace

// The locale's name follows the gtest flags: "language_tests.exe --gtest_filter=... de_DE".
int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (argc == 2)
        gLocale = argv[1];
    return RUN_ALL_TESTS();
}
