// The remover deletes the product's shortcuts after the walk: those in the
// user's and all users' Start-menu Programs folders and Desktops that lead into
// the install folder, directly in them or in a direct subfolder. Shortcuts are
// made and read here through the shell's own link object. Built once for each
// code page; the folder names are ones the code page has, as Wine stores a
// shortcut's path in it too.
#include <gtest/gtest.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "harness.h"
#include "product.h"
#include "product_life.h"

namespace {

struct ShortcutPlace {
    int id;
    const char* label;
    bool isPrograms;  // whose emptied subfolders go
};

const ShortcutPlace kPlaces[] = {
    {CSIDL_PROGRAMS, "user's Programs", true},
    {CSIDL_COMMON_PROGRAMS, "all users' Programs", true},
    {CSIDL_DESKTOPDIRECTORY, "user's Desktop", false},
    {CSIDL_COMMON_DESKTOPDIRECTORY, "all users' Desktop", false},
};

#if QUORVANE_CODE_PAGE == 932
const std::wstring kParentName = L"\x30d7\x30ed\x30b0\x30e9\x30e0 \x041f\x0440\x043e";
#else
const std::wstring kParentName = L"Progr\x00e4mme f\x00fcr \x00c4rzte";
#endif

// In the ANSI code page, as a shortcut's link information holds a path.
std::string Ansi(const std::wstring& text)
{
    int length = WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), NULL, 0, NULL, NULL);
    std::string bytes(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &bytes[0], length, NULL, NULL);
    return bytes;
}

class Shortcuts : public RemoverTest {
protected:
    Shortcuts()
        : RemoverTest(L"shortcuts")
    {
    }

    void SetUp() override
    {
        RemoverTest::SetUp();
        if (HasFatalFailure())
            return;
        std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
        tag_ = L"QV" + std::to_wstring(QUORVANE_CODE_PAGE) + L" " + std::wstring(name.begin(), name.end());
        install_ = scratch_ + L"\\" + kParentName + L"\\" PRODUCT_NAME;
        MakeFolder(install_ + L"\\lib");
        WriteTextFile(install_ + L"\\starter.exe", "exe");
        WriteTextFile(install_ + L"\\lib\\app.jar", "jar");
        ASSERT_TRUE(PathExists(install_ + L"\\lib\\app.jar"));
        for (const ShortcutPlace& place : kPlaces) {
            std::wstring folder = ShellFolder(place.id);
            ASSERT_FALSE(folder.empty()) << place.label;
            // Shortcut folders below the prefix's own drive, never a link out of it.
            ASSERT_FALSE(IsLink(folder)) << place.label;
        }
    }

    void TearDown() override
    {
        for (auto made = made_.rbegin(); made != made_.rend(); ++made) {
            if (!DeleteFileW(made->c_str()))
                RemoveDirectoryW(made->c_str());
        }
    }

    std::wstring Folder(const std::wstring& path)
    {
        MakeFolder(path);
        made_.push_back(path);
        return path;
    }

    // A shortcut the test made, to be cleaned up whatever happens to it.
    std::wstring Shortcut(const std::wstring& path, const std::wstring& target)
    {
        made_.push_back(path);
        EXPECT_TRUE(MakeShortcut(path, target, L"a.jar~javaw.exe Main", install_)) << Utf8(path);
        EXPECT_TRUE(ReadShortcut(path).read) << Utf8(path);
        return path;
    }

    std::wstring File(const std::wstring& path, const std::string& content)
    {
        made_.push_back(path);
        WriteTextFile(path, content);
        EXPECT_TRUE(PathExists(path)) << Utf8(path);
        return path;
    }

    void RemoveAndExpectClosing(const std::wstring& argument, const wchar_t* currentDirectory = NULL)
    {
        ExpectClosing(RunConfirmed(remover_, RemoverLine(argument), currentDirectory), argument);
    }

    std::wstring tag_, install_;
    std::vector<std::wstring> made_;
};

TEST_F(Shortcuts, EveryShortcutIntoTheFolderGoesFromProgramsAndDesktops)
{
    struct Made {
        std::wstring topLevel, otherCase, subfolder, inSubfolder;
        bool isPrograms;
    };
    std::wstring otherCase = install_;
    for (wchar_t& unit : otherCase)
        unit = static_cast<wchar_t>(towupper(unit));
    // The folder as the shortcuts name it, and in its short form: the
    // shortcuts are matched against the folder as its handle names it, not
    // as it was typed.
    wchar_t shortForm[MAX_PATH] = {};
    DWORD length = GetShortPathNameW(install_.c_str(), shortForm, MAX_PATH);
    ASSERT_TRUE(length > 0 && length < MAX_PATH);
    ASSERT_NE(std::wstring(shortForm), install_) << "the fixture needs a folder whose short form differs";
    for (const std::wstring& argument : {install_, std::wstring(shortForm)}) {
        SCOPED_TRACE(Utf8(argument));
        MakeFolder(install_ + L"\\lib");
        WriteTextFile(install_ + L"\\starter.exe", "exe");
        WriteTextFile(install_ + L"\\lib\\app.jar", "jar");
        ASSERT_TRUE(PathExists(install_ + L"\\lib\\app.jar"));
        std::vector<Made> made;
        for (const ShortcutPlace& place : kPlaces) {
            std::wstring folder = ShellFolder(place.id);
            Made shortcuts;
            shortcuts.isPrograms = place.isPrograms;
            shortcuts.topLevel = Shortcut(folder + L"\\" + tag_ + L".lnk", install_ + L"\\starter.exe");
            shortcuts.otherCase = Shortcut(folder + L"\\" + tag_ + L" case.LNK", otherCase + L"\\LIB\\APP.JAR");
            shortcuts.subfolder = Folder(folder + L"\\" + tag_);
            shortcuts.inSubfolder = Shortcut(shortcuts.subfolder + L"\\" PRODUCT_NAME ".lnk", install_ + L"\\lib");
            made.push_back(shortcuts);
        }
        RemoveAndExpectClosing(argument);
        EXPECT_FALSE(PathExists(install_));
        for (size_t i = 0; i < made.size(); ++i) {
            SCOPED_TRACE(kPlaces[i].label);
            EXPECT_FALSE(PathExists(made[i].topLevel));
            EXPECT_FALSE(PathExists(made[i].otherCase));
            EXPECT_FALSE(PathExists(made[i].inSubfolder));
            // Only a Programs subfolder left empty goes; a Desktop's folders are the user's.
            EXPECT_EQ(PathExists(made[i].subfolder), !made[i].isPrograms);
            EXPECT_TRUE(PathExists(ShellFolder(kPlaces[i].id)));
        }
    }
}

TEST_F(Shortcuts, AShortcutThatIsAHostLinkToOneOutsideStaysAndSoDoesItsTarget)
{
    // Wine lists a host link to a file as a plain file and opens its target:
    // only the handle's name shows that the shortcut is not the one listed.
    const std::wstring cp = std::to_wstring(QUORVANE_CODE_PAGE);
    const std::wstring folder = ShellFolder(CSIDL_PROGRAMS) + L"\\QV-file-link-" + cp;
    const std::wstring link = folder + L"\\product.lnk", outside = L"T:\\links\\lnk" + cp + L"\\product.lnk";
    ASSERT_TRUE(PathExists(link)) << "the link is made on the host (make-host-fixtures.sh)";
    ASSERT_TRUE(MakeShortcut(outside, install_ + L"\\starter.exe", L"a.jar~javaw.exe Main", install_));
    ASSERT_EQ(ReadShortcut(link).target, install_ + L"\\starter.exe") << "the link leads to the shortcut outside";
    ASSERT_TRUE(ReadShortcut(outside).read);
    std::wstring beside = Shortcut(folder + L"\\" + tag_ + L".lnk", install_ + L"\\starter.exe");

    RemoveAndExpectClosing(install_);
    EXPECT_FALSE(PathExists(install_));
    EXPECT_FALSE(PathExists(beside)) << "the scan did not reach the folder";
    EXPECT_TRUE(PathExists(link));
    EXPECT_TRUE(ReadShortcut(outside).read) << "the shortcut outside, a link's target, was deleted";
}

TEST_F(Shortcuts, EverythingElseStays)
{
    std::wstring other = scratch_ + L"\\Other\\other.exe";
    std::wstring sibling = scratch_ + L"\\" + kParentName + L"\\" PRODUCT_NAME " Tools\\tool.exe";
    MakeFolder(scratch_ + L"\\Other");
    MakeFolder(scratch_ + L"\\" + kParentName + L"\\" PRODUCT_NAME " Tools");
    WriteTextFile(other, "exe");
    WriteTextFile(sibling, "exe");
    std::wstring startup = ShellFolder(CSIDL_STARTUP);
    std::wstring programs = ShellFolder(CSIDL_PROGRAMS);
    ASSERT_EQ(startup.compare(0, programs.size() + 1, programs + L"\\"), 0) << "Startup lies in Programs";
    ASSERT_TRUE(FilesBelow(startup).empty()) << "a Startup folder that this run could leave empty";

    std::vector<std::wstring> stays, goes;
    for (int id : {CSIDL_PROGRAMS, CSIDL_COMMON_DESKTOPDIRECTORY}) {
        std::wstring folder = ShellFolder(id);
        std::wstring base = folder + L"\\" + tag_;
        goes.push_back(Shortcut(base + L" product.lnk", install_ + L"\\starter.exe"));
        stays.push_back(Shortcut(base + L" other.lnk", other));
        stays.push_back(Shortcut(base + L" sibling.lnk", sibling));
        stays.push_back(Shortcut(base + L" through dots.lnk", install_ + L"\\..\\..\\Other\\other.exe"));
        // The shell's link object makes a path full before it saves it; another tool may not.
        std::wstring throughDots = install_ + L"\\..\\..\\Other\\other.exe";
        std::wstring dotted = File(base + L" written with dots.lnk", ShortcutBytesWithPath(Ansi(throughDots)));
        EXPECT_EQ(ReadShortcut(dotted).target, throughDots);
        stays.push_back(dotted);
        stays.push_back(File(base + L" unreadable.lnk", "not a shortcut at all"));
        stays.push_back(File(base + L" empty.lnk", ""));
        stays.push_back(
            File(base + L".url", "[InternetShortcut]\r\nURL=file:///" + Utf8(install_) + "\\starter.exe\r\n"));
        stays.push_back(File(base + L" readme.txt", "text"));
        // Only direct subfolders are looked into.
        Folder(base + L" deep");
        Folder(base + L" deep\\inner");
        stays.push_back(Shortcut(base + L" deep\\inner\\" PRODUCT_NAME ".lnk", install_ + L"\\starter.exe"));
        // A subfolder that holds anything else stays with it; one that was empty was not emptied by this.
        stays.push_back(Folder(base + L" mixed"));
        goes.push_back(Shortcut(base + L" mixed\\" PRODUCT_NAME ".lnk", install_ + L"\\starter.exe"));
        stays.push_back(File(base + L" mixed\\readme.txt", "text"));
        stays.push_back(Folder(base + L" empty"));
    }
    // Windows' own folders in Programs stay, even when this leaves them empty.
    goes.push_back(Shortcut(startup + L"\\" + tag_ + L".lnk", install_ + L"\\starter.exe"));
    stays.push_back(startup);

    RemoveAndExpectClosing(install_);
    for (const std::wstring& path : goes)
        EXPECT_FALSE(PathExists(path)) << Utf8(path);
    for (const std::wstring& path : stays)
        EXPECT_TRUE(PathExists(path)) << Utf8(path);
}

TEST_F(Shortcuts, AFolderThatIsNotWalkedHasNoShortcutsRemoved)
{
    std::wstring system = ShellFolder(CSIDL_SYSTEM) + L"\\notepad.exe";
    ASSERT_TRUE(PathExists(system));
    std::wstring windows = ShellFolder(CSIDL_WINDOWS);
    ASSERT_FALSE(IsLink(windows));
    std::vector<std::wstring> shortcuts;
    for (int id : {CSIDL_COMMON_PROGRAMS, CSIDL_DESKTOPDIRECTORY}) {
        std::wstring base = ShellFolder(id) + L"\\" + tag_;
        shortcuts.push_back(Shortcut(base + L" product.lnk", install_ + L"\\starter.exe"));
        shortcuts.push_back(Folder(base));
        shortcuts.push_back(Shortcut(base + L"\\" PRODUCT_NAME ".lnk", install_ + L"\\lib\\app.jar"));
        shortcuts.push_back(Shortcut(base + L" system.lnk", system));
    }

    // Refused: the warning replaces the closing box.
    for (const std::wstring& argument : {install_ + L"\\..\\" PRODUCT_NAME, std::wstring(L"T:\\"), windows}) {
        SCOPED_TRACE(Utf8(argument));
        ExpectFolderKept(RunConfirmed(remover_, RemoverLine(argument)), argument);
        for (const std::wstring& path : shortcuts)
            EXPECT_TRUE(PathExists(path)) << Utf8(path);
        EXPECT_TRUE(PathExists(install_ + L"\\lib\\app.jar"));
    }
    // Naming no folder the walk could find: a device path, a relative one.
    for (const std::wstring& argument : {L"\\\\?\\" + install_, kParentName + L"\\" PRODUCT_NAME}) {
        SCOPED_TRACE(Utf8(argument));
        RemoveAndExpectClosing(argument, scratch_.c_str());
        for (const std::wstring& path : shortcuts)
            EXPECT_TRUE(PathExists(path)) << Utf8(path);
        EXPECT_TRUE(PathExists(install_ + L"\\lib\\app.jar"));
    }
}

TEST_F(Shortcuts, WindowsOwnProgramsSubfoldersStayWhenEmptied)
{
    // Windows' names in any case, and a folder in use that a user moved into
    // Programs (Music, here), each holding only the product's shortcut.
    std::wstring programs = ShellFolder(CSIDL_PROGRAMS), commonPrograms = ShellFolder(CSIDL_COMMON_PROGRAMS);
    std::wstring music = programs + L"\\" + tag_ + L" music";
    std::vector<std::wstring> kept;
    for (const std::wstring& folder :
         {programs + L"\\Accessibility", programs + L"\\ACCESSORIES", programs + L"\\Administrative Tools",
          programs + L"\\maintenance", programs + L"\\Startup", programs + L"\\System Tools",
          programs + L"\\Windows Accessories", programs + L"\\windows administrative tools",
          programs + L"\\Windows Ease of Access", programs + L"\\Windows PowerShell", programs + L"\\Windows System",
          programs + L"\\Windows Tools", commonPrograms + L"\\Accessories", commonPrograms + L"\\System Tools",
          music}) {
        SCOPED_TRACE(Utf8(folder));
        // The prefix's own (Startup, Administrative Tools) are used as they are, and must be empty.
        if (PathExists(folder))
            ASSERT_TRUE(FilesBelow(folder).empty()) << "a folder this run could not leave empty";
        else
            Folder(folder);
        kept.push_back(folder);
        Shortcut(folder + L"\\" PRODUCT_NAME ".lnk", install_ + L"\\starter.exe");
        ASSERT_EQ(FilesBelow(folder), std::vector<std::wstring>{L"" PRODUCT_NAME ".lnk"});
    }
    std::wstring own = Folder(programs + L"\\" PRODUCT_NAME);
    Shortcut(own + L"\\" PRODUCT_NAME ".lnk", install_ + L"\\starter.exe");
    ASSERT_EQ(FilesBelow(own), std::vector<std::wstring>{L"" PRODUCT_NAME ".lnk"});

    {
        MovedShellFolder moved(L"My Music", music);
        ASSERT_TRUE(moved.moved());
        ASSERT_EQ(ShellFolder(CSIDL_MYMUSIC), music) << "the user's Music was not moved into Programs";
        RemoveAndExpectClosing(install_);
    }

    EXPECT_FALSE(PathExists(install_));
    for (const std::wstring& folder : kept) {
        EXPECT_TRUE(PathExists(folder)) << Utf8(folder);
        EXPECT_FALSE(PathExists(folder + L"\\" PRODUCT_NAME ".lnk")) << Utf8(folder);
    }
    EXPECT_FALSE(PathExists(own)) << "the product's own subfolder, emptied, goes";
}

}  // namespace
