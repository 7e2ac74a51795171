// Every box of both programs in the language of the locale this test runs in
// (its wrapper sets LC_ALL; the locale's name is the one argument after the
// gtest flags), compared whole with the text docs/translations.md holds for
// that language, its inserts put in: caption, buttons and icon as in English.
// English in en_US and in a locale without a table of its own (sv_SE); a
// country's users of a language get its neutral table (de_AT).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "documented_texts.h"
#include "product.h"
#include "product_life.h"
#include "remover/text_ids.h"
#include "starter/text_ids.h"

namespace {

struct LocaleRow {
    const char* locale;        // as the wrapper's LC_ALL names it, without ".UTF-8"
    const char* language;      // the table docs/translations.md gives for it
    const wchar_t* setupFile;  // the NSIS language file the setup speaks it with
    LANGID uiLanguage;         // what Wine makes of the locale: the set-up's check
    UINT codePage;
};

const LocaleRow kLocales[] = {
    {"en_US", "en", L"English", 0x0409, 1252},
    {"sv_SE", "en", L"English", 0x041D, 1252},
    {"de_DE", "de", L"German", 0x0407, 1252},
    {"fr_FR", "fr", L"French", 0x040C, 1252},
    // German in Austria has no table of its own: the neutral German one.
    {"de_AT", "de", L"German", 0x0C07, 1252},
    {"es_ES", "es", L"Spanish", 0x0C0A, 1252},
    {"it_IT", "it", L"Italian", 0x0410, 1252},
    {"pt_BR", "pt", L"PortugueseBR", 0x0416, 1252},
    {"nl_NL", "nl", L"Dutch", 0x0413, 1252},
    {"pl_PL", "pl", L"Polish", 0x0415, 1250},
    {"ru_RU", "ru", L"Russian", 0x0419, 1251},
    {"ja_JP", "ja", L"Japanese", 0x0411, 932},
    {"zh_CN", "zh-Hans", L"SimpChinese", 0x0804, 936},
    {"zh_TW", "zh-Hant", L"TradChinese", 0x0404, 950},
    {"ko_KR", "ko", L"Korean", 0x0412, 949},
};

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

    // The text id in this locale's language as documented, its markers in place.
    std::wstring Pattern(const char* id) const
    {
        for (const DocumentedText& text : kDocumentedTexts) {
            if (std::string(text.text) == id && std::string(text.language) == row_->language)
                return text.pattern;
        }
        ADD_FAILURE() << "docs/translations.md has no " << id << " in " << row_->language;
        return L"";
    }

    // The text id in this locale's language, its inserts put in.
    std::wstring Text(const char* id, const std::vector<Insert>& inserts = {}) const
    {
        std::vector<Insert> all = inserts;
        all.push_back({L"{product}", kProductName});
        return Filled(Pattern(id), all);
    }

    struct TableText {
        UINT id;
        const char* name;
    };

    // Each text of the program's table as LoadStringW picks it in this locale,
    // the file loaded as data: every one is the reviewed text, those no box
    // here shows included.
    void ExpectTableIsDocumented(const wchar_t* program, const std::vector<TableText>& texts) const
    {
        const std::wstring path = ProgramPath(program);
        HMODULE module = LoadLibraryExW(path.c_str(), NULL, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        ASSERT_TRUE(module != NULL) << Utf8(path) << ": error " << GetLastError();
        for (const TableText& text : texts) {
            const wchar_t* units = NULL;
            int length = LoadStringW(module, text.id, reinterpret_cast<LPWSTR>(&units), 0);
            EXPECT_GT(length, 0) << text.name;
            const std::wstring loaded = length > 0 ? std::wstring(units, static_cast<size_t>(length)) : L"";
            EXPECT_TRUE(loaded == Pattern(text.name)) << text.name << ": " << Utf8(loaded);
        }
        EXPECT_TRUE(FreeLibrary(module));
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
    EXPECT_TRUE(BoxIs(run.boxes[0], {Text("TEXT_USE_CONTROL_PANEL"), kProductName, {IDOK}, BOX_ICON_NONE}));
}

TEST_F(RemoverTexts, ConfirmationThenTheFolderToDeleteByHand)
{
    std::wstring folder = OddFolder();
    ASSERT_FALSE(PathExists(folder));
    BoxedRun run = Run(L"remover.exe", folder, {IDYES, IDOK});
    EXPECT_EQ(run.exitCode, 0u);
    ASSERT_EQ(run.boxes.size(), 2u);
    EXPECT_TRUE(BoxIs(run.boxes[0], {Text("TEXT_CONFIRM_REMOVAL"), kProductName, {IDYES, IDNO}, BOX_ICON_QUESTION}));
    EXPECT_TRUE(BoxIs(run.boxes[1],
                      {Text("TEXT_DELETE_BY_HAND", {{L"{folder}", folder}}), kProductName, {IDOK}, BOX_ICON_NONE}));
}

TEST_F(RemoverTexts, RefusedFolderGetsTheWarning)
{
    // A path with a ".." part is refused, whatever it names.
    std::wstring argument = OddFolder() + L"\\..\\x";
    BoxedRun run = Run(L"remover.exe", argument, {IDYES, IDOK});
    EXPECT_EQ(run.exitCode, 0u);
    ASSERT_EQ(run.boxes.size(), 2u);
    EXPECT_TRUE(BoxIs(run.boxes[0], {Text("TEXT_CONFIRM_REMOVAL"), kProductName, {IDYES, IDNO}, BOX_ICON_QUESTION}));
    EXPECT_TRUE(BoxIs(run.boxes[1],
                      {Text("TEXT_FOLDER_KEPT", {{L"{folder}", argument}}), kProductName, {IDOK}, BOX_ICON_WARNING}));
}

TEST_F(RemoverTexts, EveryTextOfTheTableIsTheReviewedOne)
{
    ExpectTableIsDocumented(L"remover.exe",
                            {{TEXT_USE_CONTROL_PANEL, "TEXT_USE_CONTROL_PANEL"},
                             {TEXT_CONFIRM_REMOVAL, "TEXT_CONFIRM_REMOVAL"},
                             {TEXT_DELETE_BY_HAND, "TEXT_DELETE_BY_HAND"},
                             {TEXT_FOLDER_KEPT, "TEXT_FOLDER_KEPT"}});
}

TEST_F(StarterTexts, ShortcutWithoutAProgram)
{
    BoxedRun run = Run(L"starter.exe", L"lib\\app.jar", {IDOK});
    EXPECT_EQ(run.exitCode, 0u);
    ASSERT_EQ(run.boxes.size(), 1u);
    EXPECT_TRUE(BoxIs(run.boxes[0], {Text("TEXT_NO_PROGRAM"), kProductName, {IDOK}, BOX_ICON_ERROR}));
}

TEST_F(StarterTexts, ClassPathTooLong)
{
    std::wstring environment = EnvironmentBlock({L"classpath=" + std::wstring(32000, L'p')});
    BoxedRun run = Run(L"starter.exe", std::wstring(1000, L'e') + L"~javaw.exe", {IDOK}, &environment);
    EXPECT_EQ(run.exitCode, 0u);
    ASSERT_EQ(run.boxes.size(), 1u);
    EXPECT_TRUE(BoxIs(run.boxes[0], {Text("TEXT_CLASS_PATH_TOO_LONG"), kProductName, {IDOK}, BOX_ICON_ERROR}));
}

TEST_F(StarterTexts, CommandThatCannotStartIsNamedWithWindowsReason)
{
    ASSERT_TRUE(MakeFolder(OddFolder())) << Utf8(OddFolder());
    std::wstring command = L"\"" + OddFolder() + L"\\missing {reason}.exe\" {command} 100%";
    std::wstring reason = SystemErrorText(ERROR_FILE_NOT_FOUND);
    ASSERT_FALSE(reason.empty()) << "Windows has a text for ERROR_FILE_NOT_FOUND";
    BoxedRun run = Run(L"starter.exe", L"lib\\app.jar~" + command, {IDOK});
    EXPECT_EQ(run.exitCode, 0u);
    ASSERT_EQ(run.boxes.size(), 1u);
    EXPECT_TRUE(BoxIs(run.boxes[0],
                      {Text("TEXT_START_FAILURE", {{L"{command}", command}, {L"{reason}", reason}}),
                       kProductName,
                       {IDOK},
                       BOX_ICON_ERROR}));
}

// No test here makes a start fail with an error Windows has no text for:
// the form with the error's number is held to the reviewed text here.
TEST_F(StarterTexts, EveryTextOfTheTableIsTheReviewedOne)
{
    ExpectTableIsDocumented(L"starter.exe",
                            {{TEXT_NO_PROGRAM, "TEXT_NO_PROGRAM"},
                             {TEXT_CLASS_PATH_TOO_LONG, "TEXT_CLASS_PATH_TOO_LONG"},
                             {TEXT_START_FAILURE, "TEXT_START_FAILURE"},
                             {TEXT_START_FAILURE_NUMBER, "TEXT_START_FAILURE_NUMBER"}});
}

// A string of an NSIS language file (the line after "# ^name"), with the
// product's name put in, as the setup shows it.
std::wstring NsisString(const wchar_t* file, const char* name)
{
    std::string bytes;
    EXPECT_TRUE(ReadTextFile(ProgramPath((std::wstring(L"nsis-languages\\") + file + L".nlf").c_str()), &bytes))
        << "the language file is copied next to the tests";
    std::string key = std::string("# ^") + name;
    size_t at = bytes.find("\n" + key + "\n");
    if (at == std::string::npos)
        at = bytes.find("\n" + key + "\r\n");
    if (at == std::string::npos) {
        ADD_FAILURE() << Utf8(file) << ".nlf has no " << name;
        return L"";
    }
    size_t begin = bytes.find('\n', at + 1) + 1;
    size_t end = bytes.find_first_of("\r\n", begin);
    std::string line = bytes.substr(begin, end - begin);
    std::wstring text(line.size(), L'\0');
    text.resize(MultiByteToWideChar(CP_UTF8, 0, line.data(), static_cast<int>(line.size()), &text[0],
                                    static_cast<int>(text.size())));
    return Filled(text, {{L"$(^Name)", kProductName}});
}

typedef Texts SetupTexts;

// A refusal of the setup, whole: OK and the error icon, captioned as the
// setup's pages, owned by the setup's window (NULL before it has one).
void ExpectRefusal(MessageBoxView* box, const std::wstring& text, const std::wstring& caption, HWND owner)
{
    EXPECT_TRUE(ReadBoxIcon(box));
    EXPECT_TRUE(BoxIs(*box, {text, caption, {IDOK}, BOX_ICON_ERROR, owner}));
}

// The directory page speaks the language of NSIS's own file for it, and a
// folder inside Windows' own is refused with the setup's own words.
TEST_F(SetupTexts, FirstPageAndARefusal)
{
    const std::wstring caption = NsisString(row_->setupFile, "SetupCaption");
    ASSERT_FALSE(caption.empty());
    std::wstring setupPath = ProgramPath(L"quorvane-setup.exe");
    StartedProgram setup = StartProgram(setupPath, L"\"" + setupPath + L"\"");
    ASSERT_TRUE(setup.started);
    DirectoryPage page;
    ASSERT_TRUE(OpenDirectoryPage(&setup, caption, &page)) << "no directory page captioned \"" << Utf8(caption) << "\"";
    const HWND window = page.window;
    EXPECT_EQ(WindowText(window), caption + NsisString(row_->setupFile, "DirSubCaption"));
    EXPECT_EQ(WindowText(GetDlgItem(window, IDOK)), NsisString(row_->setupFile, "InstallBtn"));
    EXPECT_EQ(WindowText(GetDlgItem(window, IDCANCEL)), NsisString(row_->setupFile, "CancelBtn"));

    wchar_t windows[MAX_PATH] = {};
    ASSERT_GT(GetWindowsDirectoryW(windows, MAX_PATH), 0u);
    std::wstring typed = std::wstring(windows) + L"\\Apps";
    TypeText(page.edit, typed);
    Click(page.next);
    MessageBoxView box;
    bool shown = WaitForMessageBox(setup, caption.c_str(), &box);
    if (shown) {
        ExpectRefusal(&box, Text("SETUP_IN_WINDOWS_FOLDER", {{L"$R8", windows}, {L"${PRODUCT}", kProductName}}),
                      caption, window);
        AnswerBox(box, IDOK);
        EXPECT_EQ(WindowText(page.edit), typed) << "still on the directory page";
    }
    CloseProgram(&setup);
    EXPECT_TRUE(shown) << "no refusal captioned \"" << Utf8(caption) << "\"";
}

// Folders the setup's plugin refuses are refused in the user's language (the
// plugin gives a key, the script the language's text): one with a "%" typed
// on the directory page, which stays (NSIS's page itself keeps a drive's root
// from going on), and a drive's root given by /D= without /S, where the box
// comes before any window and the setup ends with 3.
TEST_F(SetupTexts, PluginRefusalsInTheLanguage)
{
    const std::wstring caption = NsisString(row_->setupFile, "SetupCaption");
    ASSERT_FALSE(caption.empty());
    std::wstring setupPath = ProgramPath(L"quorvane-setup.exe");

    const std::wstring percent = scratch_ + L"\\100%";
    StartedProgram setup = StartProgram(setupPath, L"\"" + setupPath + L"\"");
    ASSERT_TRUE(setup.started);
    DirectoryPage page;
    ASSERT_TRUE(OpenDirectoryPage(&setup, caption, &page)) << "no directory page captioned \"" << Utf8(caption) << "\"";
    TypeText(page.edit, percent);
    Click(page.next);
    MessageBoxView box;
    bool shown = WaitForMessageBox(setup, caption.c_str(), &box);
    if (shown) {
        ExpectRefusal(&box, Text("SETUP_FOLDER_PERCENT"), caption, page.window);
        AnswerBox(box, IDOK);
        EXPECT_EQ(WindowText(page.edit), percent) << "still on the directory page";
    }
    CloseProgram(&setup);
    EXPECT_TRUE(shown) << "no refusal on the page captioned \"" << Utf8(caption) << "\"";
    EXPECT_FALSE(PathExists(percent));

    StartedProgram given = StartProgram(setupPath, L"\"" + setupPath + L"\" /D=C:\\");
    ASSERT_TRUE(given.started);
    shown = WaitForMessageBox(given, caption.c_str(), &box);
    if (shown) {
        ExpectRefusal(&box, Text("SETUP_FOLDER_ROOT"), caption, NULL);
        AnswerBox(box, IDOK);
        EXPECT_EQ(WaitForExit(given, 20000), 3u);
    }
    CloseProgram(&given);
    EXPECT_TRUE(shown) << "no refusal of /D= captioned \"" << Utf8(caption) << "\"";
}

// /S shows nothing and ends with the same codes in every language: a folder
// inside Windows' own is refused (3), a folder of the user's own is installed (0).
TEST_F(SetupTexts, SilentSetupAsInEveryLanguage)
{
    std::wstring setup = ProgramPath(L"quorvane-setup.exe");
    wchar_t windows[MAX_PATH] = {};
    ASSERT_GT(GetWindowsDirectoryW(windows, MAX_PATH), 0u);
    bool showedWindow = true;
    EXPECT_EQ(RunSetup(setup, L"/S /D=" + std::wstring(windows) + L"\\Apps", &showedWindow), 3u);
    EXPECT_FALSE(showedWindow);
    EXPECT_FALSE(PathExists(std::wstring(windows) + L"\\Apps"));

    const std::wstring folder = scratch_ + L"\\Apps\\" PRODUCT_NAME;
    showedWindow = true;
    EXPECT_EQ(RunSetup(setup, L"/S /D=" + scratch_ + L"\\Apps", &showedWindow), 0u);
    EXPECT_FALSE(showedWindow);
    EntryValues written;
    ASSERT_TRUE(ReadUninstallEntry(KEY_WOW64_32KEY, &written));
    EXPECT_EQ(written[L"InstallLocation"].data, folder);
    EXPECT_EQ(ReadShortcut(ProductShortcutPath()).target, folder + L"\\starter.exe");
    std::wstring remover = ProgramPath(L"remover.exe");
    BoxedRun removal = RunAnswering(remover, L"\"" + remover + L"\" /S " + folder, std::vector<int>{});
    EXPECT_EQ(removal.exitCode, 0u);
    EXPECT_TRUE(removal.boxes.empty());
    EXPECT_FALSE(PathExists(ProductShortcutPath()));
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
