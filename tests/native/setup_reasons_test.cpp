// Every reason the setup's plugin gives (a folder's verdict, a shortcut not
// made as asked) reaches the user in the user's language: its key has its
// case in setup-languages.nsh's ReasonInLanguage and a language string in
// every language the setup loads, translated. A key without a case would be
// shown as the key itself; makensis -WX refuses a language string missing in
// one language (warning 6040), but not one left in English.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "setup_folder.h"
#include "setup_shortcut.h"

namespace {

std::vector<std::string> ScriptLines()
{
    std::ifstream file(SETUP_LANGUAGES_NSH);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);)
        lines.push_back(line);
    return lines;
}

std::string Ascii(const char16_t* key)
{
    std::string text;
    for (; *key != 0; ++key)
        text += static_cast<char>(*key);
    return text;
}

// The key of every value of both enums, and of the first value past each
// (which must still refuse); each must be a reason, never "".
std::set<std::string> PluginKeys()
{
    std::set<std::string> keys;
    for (int verdict = FOLDER_NOT_GIVEN; verdict <= FOLDER_SPLITS_CLASS_PATH + 1; ++verdict) {
        std::string key = Ascii(FolderVerdictKey(static_cast<FolderVerdict>(verdict)));
        EXPECT_FALSE(key.empty()) << "verdict " << verdict;
        keys.insert(key);
    }
    for (int reason = SHORTCUT_OTHER_PROGRAM; reason <= SHORTCUT_TEXTS_CUT + 1; ++reason) {
        std::string key = Ascii(ShortcutReasonKey(static_cast<ShortcutReason>(reason)));
        EXPECT_FALSE(key.empty()) << "shortcut reason " << reason;
        keys.insert(key);
    }
    return keys;
}

std::string After(const std::string& line, const std::string& prefix)
{
    size_t at = line.find_first_not_of(' ');
    return at != std::string::npos && line.compare(at, prefix.size(), prefix) == 0 ? line.substr(at + prefix.size())
                                                                                   : std::string();
}

TEST(SetupReasons, AUsableFolderAndAShortcutAsAskedHaveNoReason)
{
    EXPECT_EQ(Ascii(FolderVerdictKey(FOLDER_USABLE)), "");
    EXPECT_EQ(Ascii(ShortcutReasonKey(SHORTCUT_AS_ASKED)), "");
}

TEST(SetupReasons, EveryKeyHasItsCaseAndItsTextInEveryLanguage)
{
    const std::vector<std::string> lines = ScriptLines();
    ASSERT_FALSE(lines.empty()) << "cannot read " << SETUP_LANGUAGES_NSH;
    std::vector<std::string> languages;
    std::set<std::string> cases;
    // LangString SETUP_<key> ${LANG_<language>} "<text>"
    std::map<std::string, std::map<std::string, std::string>> texts;
    for (const std::string& line : lines) {
        std::string language = After(line, "!insertmacro MUI_LANGUAGE \"");
        if (!language.empty()) {
            language = language.substr(0, language.find('"'));
            for (char& c : language)
                c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
            languages.push_back(language);
        }
        std::string key = After(line, "!insertmacro ReasonCase ");
        if (!key.empty()) {
            EXPECT_TRUE(cases.insert(key).second) << key << " has two cases";
        }
        std::string string = After(line, "LangString SETUP_");
        size_t space = string.find(" ${LANG_");
        size_t end = string.find("} \"", space);
        if (space != std::string::npos && end != std::string::npos && string.back() == '"') {
            std::string& text = texts[string.substr(0, space)][string.substr(space + 8, end - space - 8)];
            EXPECT_TRUE(text.empty()) << string;
            text = string.substr(end + 3, string.size() - end - 4);
        }
    }
    ASSERT_GT(languages.size(), 1u);
    ASSERT_EQ(languages[0], "ENGLISH") << "English first: the fallback";

    const std::set<std::string> keys = PluginKeys();
    EXPECT_EQ(cases, keys) << "ReasonInLanguage's cases are the plugin's keys, no more, no fewer";
    for (const std::string& key : keys) {
        SCOPED_TRACE(key);
        const std::map<std::string, std::string>& byLanguage = texts[key];
        auto english = byLanguage.find("ENGLISH");
        ASSERT_TRUE(english != byLanguage.end() && !english->second.empty());
        for (const std::string& language : languages) {
            auto text = byLanguage.find(language);
            ASSERT_TRUE(text != byLanguage.end()) << "no SETUP_" << key << " in " << language;
            EXPECT_FALSE(text->second.empty()) << language;
            if (language != "ENGLISH") {
                EXPECT_NE(text->second, english->second) << language << " is left in English";
            }
        }
    }
}

}  // namespace
