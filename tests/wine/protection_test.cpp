// The real remover.exe against the folders it must never delete, in the
// spellings an attacker or an odd machine gives them: other drive letters,
// links, names that are not UTF-8, an emptied environment, other users'
// profiles, device paths. Built once for each code page the tests run in.
#include <gtest/gtest.h>
#include <shlobj.h>

#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <memory>
#include <string>
#include <vector>

#include "harness.h"
#include "product.h"
#include "product_life.h"
#include "remover_fixture.h"
#include "uninstall_entry.h"

namespace {

// The profile's name in the prefix: "C:\users\<name>".
std::wstring ProfileName()
{
    std::wstring profile = Variable(L"USERPROFILE");
    return profile.substr(profile.find_last_of(L'\\') + 1);
}

// A known folder's path, not made where it is missing; empty when the system names none.
std::wstring KnownFolder(REFKNOWNFOLDERID id)
{
    PWSTR path = NULL;
    std::wstring folder;
    if (SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, NULL, &path) == S_OK && path != NULL)
        folder = path;
    CoTaskMemFree(path);
    return folder;
}

// A shell folder's path, not made where it is missing.
std::wstring ShellFolderAsNamed(int id)
{
    wchar_t path[MAX_PATH] = {};
    return SHGetFolderPathW(NULL, id | CSIDL_FLAG_DONT_VERIFY, NULL, SHGFP_TYPE_CURRENT, path) == S_OK ? path : L"";
}

// No component from the drive down is a link: the path stays inside the
// prefix's own folders, wherever a link would lead.
bool HasNoLinkOnTheWay(const std::wstring& path)
{
    for (size_t at = path.find(L'\\', 3);; at = path.find(L'\\', at + 1)) {
        if (IsLink(path.substr(0, at)))
            return false;
        if (at == std::wstring::npos)
            return true;
    }
}

// A registry value set for one case and put back as it was afterwards; the
// key goes again when the case made it.
class StoredValue {
public:
    StoredValue(HKEY root, const std::wstring& key, REGSAM view, const std::wstring& name, DWORD type,
                const std::wstring& data)
        : root_(root)
        , key_(key)
        , view_(view)
        , name_(name)
    {
        HKEY opened;
        DWORD disposition = 0;
        if (RegCreateKeyExW(root, key.c_str(), 0, NULL, 0, KEY_QUERY_VALUE | KEY_SET_VALUE | view, NULL, &opened,
                            &disposition)
            != ERROR_SUCCESS)
            return;
        madeKey_ = disposition == REG_CREATED_NEW_KEY;
        DWORD size = 0;
        hadValue_ = RegQueryValueExW(opened, name.c_str(), NULL, &savedType_, NULL, &size) == ERROR_SUCCESS;
        saved_.resize(size);
        hadValue_ = hadValue_
            && RegQueryValueExW(opened, name.c_str(), NULL, &savedType_, saved_.data(), &size) == ERROR_SUCCESS;
        set_ = RegSetValueExW(opened, name.c_str(), 0, type, reinterpret_cast<const BYTE*>(data.c_str()),
                              static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)))
            == ERROR_SUCCESS;
        RegCloseKey(opened);
        DWORD storedType = REG_NONE;
        set_ = set_ && Read(&storedType) == data && storedType == type;
    }

    ~StoredValue()
    {
        if (madeKey_) {
            EXPECT_EQ(RegDeleteKeyExW(root_, key_.c_str(), view_, 0), ERROR_SUCCESS) << Utf8(key_);
            return;
        }
        HKEY opened;
        if (RegOpenKeyExW(root_, key_.c_str(), 0, KEY_SET_VALUE | view_, &opened) != ERROR_SUCCESS) {
            ADD_FAILURE() << "could not put back " << Utf8(key_);
            return;
        }
        LONG result = hadValue_
            ? RegSetValueExW(opened, name_.c_str(), 0, savedType_, saved_.data(), static_cast<DWORD>(saved_.size()))
            : RegDeleteValueW(opened, name_.c_str());
        RegCloseKey(opened);
        EXPECT_EQ(result, ERROR_SUCCESS) << "could not put back " << Utf8(key_ + L"\\" + name_);
    }

    // The value made, read back as stored, unexpanded.
    bool set() const { return set_; }

private:
    std::wstring Read(DWORD* type) const
    {
        HKEY opened;
        if (RegOpenKeyExW(root_, key_.c_str(), 0, KEY_QUERY_VALUE | view_, &opened) != ERROR_SUCCESS)
            return std::wstring();
        wchar_t stored[MAX_PATH] = {};
        DWORD size = sizeof stored - sizeof stored[0];
        LONG result = RegQueryValueExW(opened, name_.c_str(), NULL, type, reinterpret_cast<BYTE*>(stored), &size);
        RegCloseKey(opened);
        return result == ERROR_SUCCESS ? std::wstring(stored) : std::wstring();
    }

    HKEY root_;
    std::wstring key_;
    REGSAM view_;
    std::wstring name_;
    bool madeKey_ = false, hadValue_ = false, set_ = false;
    DWORD savedType_ = REG_NONE;
    std::vector<BYTE> saved_;
};

std::wstring Upper(std::wstring text)
{
    for (wchar_t& unit : text)
        unit = static_cast<wchar_t>(towupper(unit));
    return text;
}

// The temp folder as the user's settings store it, expanded (Wine: the
// profile's Temp), whatever the process's own environment says.
void ReadStoredTemp(std::wstring* temp)
{
    wchar_t stored[MAX_PATH] = {}, expanded[MAX_PATH] = {};
    DWORD size = sizeof stored - sizeof stored[0];
    ASSERT_EQ(RegGetValueW(HKEY_CURRENT_USER, L"Environment", L"TEMP",
                           RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, NULL, stored, &size),
              ERROR_SUCCESS);
    ASSERT_GT(ExpandEnvironmentStringsW(stored, expanded, MAX_PATH), 0u);
    *temp = expanded;
}

class Protection : public RemoverTest {
protected:
    Protection()
        : RemoverTest(L"protection")
    {
    }

    void TearDown() override
    {
        DeleteUninstallEntry(kProductName);
        TakeAwayMadeFolders();
    }

    // Yes, then OK: the whole run of the remover on this tail, with a fresh
    // entry that must be gone afterwards.
    BoxedRun Remove(const std::wstring& tail, const std::wstring* environment = NULL)
    {
        CreateUninstallEntry(kProductName, kProductName, L"x");
        EXPECT_TRUE(UninstallEntryExists(kProductName)) << "the entry was not made";
        BoxScript script;
        script.answers = {IDYES, IDOK};
        script.environment = environment;
        BoxedRun run = RunAnswering(remover_, RemoverLine(tail), script);
        EXPECT_FALSE(UninstallEntryExists(kProductName)) << "the entry goes in every confirmed run";
        return run;
    }

    // The folder, made first where the prefix lacks it (then made_ holds it,
    // to be taken away afterwards, deepest first), never reached through a link.
    bool ReadyFolder(const std::wstring& folder)
    {
        if (!HasNoLinkOnTheWay(folder)) {
            ADD_FAILURE() << "a link on the way, out of the prefix: " << Utf8(folder);
            return false;
        }
        std::vector<std::wstring> missing;
        for (std::wstring above = folder; !PathExists(above); above = above.substr(0, above.find_last_of(L'\\')))
            missing.push_back(above);
        made_.insert(made_.end(), missing.rbegin(), missing.rend());
        if (!MakeFolder(folder)) {
            ADD_FAILURE() << "could not be made: " << Utf8(folder);
            return false;
        }
        return true;
    }

    // A folder the remover took away, with what was made in it.
    void ForgetMadeAtOrBelow(const std::wstring& folder)
    {
        made_.erase(std::remove_if(made_.begin(), made_.end(),
                                   [&](const std::wstring& made) {
                                       return made.compare(0, folder.size(), folder) == 0
                                           && (made.size() == folder.size() || made[folder.size()] == L'\\');
                                   }),
                    made_.end());
    }

    void TakeAwayMadeFolders()
    {
        for (auto folder = made_.rbegin(); folder != made_.rend(); ++folder)
            EXPECT_TRUE(RemoveDirectoryW(LongPath(*folder).c_str())) << Utf8(*folder);
        made_.clear();
    }

    // Each folder, made first where missing, with a canary: the warning box
    // whole, never the closing one, and the canary still there.
    void ExpectEachRefusedWithItsCanary(const std::vector<std::wstring>& folders)
    {
        for (const std::wstring& folder : folders) {
            SCOPED_TRACE(Utf8(folder));
            ASSERT_FALSE(folder.empty()) << "the system names no such folder";
            ASSERT_TRUE(ReadyFolder(folder));
            std::wstring canary;
            ASSERT_NO_FATAL_FAILURE(PlaceCanary(folder, &canary));
            ExpectFolderKept(Remove(folder), folder);
            EXPECT_TRUE(PathExists(canary));
            DeleteFileW(LongPath(canary).c_str());
        }
        TakeAwayMadeFolders();
    }

    // A product's folder where products go, beside the refused ones: made,
    // removed whole with the closing box, and nothing of it left.
    void ExpectProductRemovedAt(const std::wstring& product)
    {
        SCOPED_TRACE(Utf8(product));
        ASSERT_TRUE(ReadyFolder(product + L"\\lib"));
        ASSERT_TRUE(WriteTextFile(product + L"\\lib\\app.jar", "jar"));
        ExpectClosing(Remove(product), product);
        EXPECT_FALSE(PathExists(product));
        ForgetMadeAtOrBelow(product);
        TakeAwayMadeFolders();
    }

    std::vector<std::wstring> made_;
};

struct SpellingCase {
    std::wstring argument;  // how the remover is given the folder
    std::wstring folder;    // the folder of the prefix it names
};

TEST_F(Protection, OtherDriveLettersForTheSystemsFoldersAreRefused)
{
    // S: is a second letter for C:, P: one for the user's profile.
    std::wstring profile = L"C:\\users\\" + ProfileName();
    std::wstring documents = profile + L"\\Documents";
    const SpellingCase cases[] = {
        {L"S:\\users\\" + ProfileName() + L"\\Documents", documents},
        {L"s:\\USERS\\" + ProfileName() + L"\\documents\\", documents},
        {L"P:\\Documents", documents},
        {L"P:\\AppData\\Roaming", profile + L"\\AppData\\Roaming"},
        {L"S:\\windows", Variable(L"windir")},
        {L"S:\\users", L"C:\\users"},
        {L"S:\\Program Files (x86)", L"C:\\Program Files (x86)"},
    };
    for (const SpellingCase& c : cases) {
        SCOPED_TRACE(Utf8(c.argument));
        ASSERT_TRUE(PathExists(c.argument)) << "the drive letters are mapped by the prefix (cmake/wine-prefix)";
        std::wstring canary;
        ASSERT_NO_FATAL_FAILURE(PlaceCanary(c.folder, &canary));
        ExpectFolderKept(Remove(c.argument), c.argument);
        EXPECT_TRUE(PathExists(canary));
        DeleteFileW(LongPath(canary).c_str());
    }
}

TEST_F(Protection, ShellFolderThatIsALinkIsRefusedWhereItLeads)
{
    // Music redirected to a link, as a folder moved to another drive is; the
    // link's target, named directly, is the user's Music too.
    const std::wstring link = L"T:\\links\\music", target = L"T:\\links\\music-target";
    ASSERT_TRUE(IsLink(link)) << "the link fixture is made on the host (make-host-fixtures.sh)";
    ASSERT_TRUE(PathExists(target + L"\\keep.txt"));
    MovedShellFolder moved(L"My Music", link);
    ASSERT_TRUE(moved.moved());

    for (const std::wstring& argument : {target, target + L"\\", std::wstring(L"T:\\links")}) {
        SCOPED_TRACE(Utf8(argument));
        ExpectFolderKept(Remove(argument), argument);
        EXPECT_TRUE(PathExists(target + L"\\keep.txt"));
    }
}

TEST_F(Protection, FolderAboveAShellFolderIsRefusedByWhereEitherLeads)
{
    // Music in a folder inside the link's target: the folder given lies above
    // it only where the link leads. Through the link, Music's own final path
    // tells; the link given, the install folder's final path tells.
    const std::wstring link = L"T:\\links\\music", target = L"T:\\links\\music-target";
    ASSERT_TRUE(IsLink(link)) << "the link fixture is made on the host (make-host-fixtures.sh)";
    ASSERT_TRUE(PathExists(target + L"\\keep.txt"));
    ASSERT_TRUE(ReadyFolder(target + L"\\inner"));
    struct {
        const char* what;
        std::wstring music;     // where Music is stored
        std::wstring argument;  // above it only where a link leads
    } cases[] = {
        {"Music named through the link", link + L"\\inner", target},
        {"the link given, above Music", target + L"\\inner", link},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MovedShellFolder moved(L"My Music", c.music);
        ASSERT_TRUE(moved.moved());
        ExpectFolderKept(Remove(c.argument), c.argument);
        EXPECT_TRUE(PathExists(target + L"\\keep.txt"));
        EXPECT_TRUE(PathExists(target + L"\\inner"));
    }
    TakeAwayMadeFolders();
}

TEST_F(Protection, LinkToAnEmptyFolderOutsideLeavesThatFolder)
{
    const std::wstring links = L"T:\\links\\empty-remover";
    ASSERT_TRUE(IsLink(links + L"\\install\\emptylink")) << "made on the host (make-host-fixtures.sh)";
    ASSERT_TRUE(PathExists(links + L"\\outside-empty"));
    ExpectClosing(Remove(links + L"\\install"), links + L"\\install");
    EXPECT_TRUE(PathExists(links + L"\\outside-empty")) << "the link's empty target was removed";
    EXPECT_TRUE(IsLink(links + L"\\install\\emptylink"));
}

TEST_F(Protection, NamesThatAreNotUtf8NeverLeadOutside)
{
    // Beside a plain folder, a link of the same listed name (U+FFFD) to a tree
    // outside: opening that spelling may reach either.
    for (const wchar_t* order : {L"plain-first", L"link-first"}) {
        std::wstring root = L"T:\\links\\fffd" + std::to_wstring(QUORVANE_CODE_PAGE) + L"\\" + order;
        SCOPED_TRACE(Utf8(root));
        std::vector<std::wstring> listed;
        WIN32_FIND_DATAW entry;
        HANDLE search = FindFirstFileW((root + L"\\install\\*").c_str(), &entry);
        ASSERT_NE(search, INVALID_HANDLE_VALUE) << "made on the host (make-host-fixtures.sh)";
        do {
            if (wcscmp(entry.cFileName, L"\xfffd") == 0)
                listed.push_back(entry.cFileName);
        } while (FindNextFileW(search, &entry));
        FindClose(search);
        ASSERT_EQ(listed.size(), 2u) << "both names list as U+FFFD";
        ASSERT_TRUE(PathExists(root + L"\\outside\\deeper\\keep.txt"));

        ExpectClosing(Remove(root + L"\\install"), root + L"\\install");
        EXPECT_TRUE(PathExists(root + L"\\outside\\keep.txt"));
        EXPECT_TRUE(PathExists(root + L"\\outside\\deeper\\keep.txt"));
    }
}

TEST_F(Protection, EmptiedEnvironmentStillKnowsProgramFilesAndTemp)
{
    // The remover's environment names no Program Files at all and another temp
    // folder; the machine's and the user's stored settings still do.
    std::wstring elsewhere = scratch_ + L"\\temp";
    ASSERT_TRUE(MakeFolder(elsewhere));
    std::wstring environment =
        EnvironmentWithout({L"ProgramW6432", L"CommonProgramW6432", L"ProgramFiles", L"ProgramFiles(x86)",
                            L"CommonProgramFiles", L"CommonProgramFiles(x86)", L"TMP", L"TEMP"},
                           {L"ProgramW6432=", L"CommonProgramW6432=", L"TMP=" + elsewhere, L"TEMP=" + elsewhere});
    std::wstring temp;
    ASSERT_NO_FATAL_FAILURE(ReadStoredTemp(&temp));
    ASSERT_NE(temp, elsewhere);
    for (const std::wstring& folder :
         {std::wstring(L"C:\\Program Files"), std::wstring(L"C:\\Program Files\\Common Files"), temp}) {
        SCOPED_TRACE(Utf8(folder));
        std::wstring canary;
        ASSERT_NO_FATAL_FAILURE(PlaceCanary(folder, &canary));
        ExpectFolderKept(Remove(folder, &environment), folder);
        EXPECT_TRUE(PathExists(canary));
        DeleteFileW(LongPath(canary).c_str());
    }
}

struct StoredFolderCase {
    const char* what;
    HKEY root;
    std::wstring key;
    REGSAM view;
    std::wstring value;
    DWORD type;
    std::wstring data;      // as stored
    std::wstring argument;  // the folder that exists, given to the remover
    std::wstring absent;    // the folder the value names, when it must not exist
};

TEST_F(Protection, FoldersAsTheirSourcesStoreThemAreRefused)
{
    // The remover's own TMP and TEMP name another folder, so only the stored
    // value can protect each of these; each case stores one value, then puts
    // it back. None of these folders exists on a prefix before the test.
    std::wstring elsewhere = scratch_ + L"\\elsewhere";
    ASSERT_TRUE(MakeFolder(elsewhere));
    std::wstring environment = EnvironmentWithout({L"TMP", L"TEMP"}, {L"TMP=" + elsewhere, L"TEMP=" + elsewhere});
    std::wstring page = std::to_wstring(QUORVANE_CODE_PAGE);
    std::wstring userTmp = scratch_ + L"\\user-tmp";
    std::wstring profiles = scratch_ + L"\\profiles";
    std::wstring profileList = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList\\S-1-5-21-7-7-7-";
    const std::wstring currentVersion = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
    std::wstring armFiles = scratch_ + L"\\arm-files", armOwn = scratch_ + L"\\arm-own";
    std::wstring armCommon = scratch_ + L"\\arm-common";
    const StoredFolderCase cases[] = {
        {"the user's TMP, apart from TEMP", HKEY_CURRENT_USER, L"Environment", 0, L"TMP", REG_SZ, userTmp, userTmp,
         L""},
        {"the user's TEMP, with %SystemDrive%", HKEY_CURRENT_USER, L"Environment", 0, L"TEMP", REG_EXPAND_SZ,
         L"%SystemDrive%\\quorvane-temp" + page, L"C:\\quorvane-temp" + page, L""},
        {"a profile, with %SystemDrive%", HKEY_LOCAL_MACHINE, profileList + L"1078", KEY_WOW64_64KEY,
         L"ProfileImagePath", REG_EXPAND_SZ, L"%SystemDrive%\\quorvane-profiles" + page + L"\\erin",
         L"C:\\quorvane-profiles" + page + L"\\erin", L""},
        {"a profile not made yet", HKEY_LOCAL_MACHINE, profileList + L"1079", KEY_WOW64_64KEY, L"ProfileImagePath",
         REG_EXPAND_SZ, profiles + L"\\carol", profiles, profiles + L"\\carol"},
        {"a profile not made yet, in other case", HKEY_LOCAL_MACHINE, profileList + L"1080", KEY_WOW64_64KEY,
         L"ProfileImagePath", REG_EXPAND_SZ, Upper(profiles + L"\\dave"), profiles, profiles + L"\\dave"},
        // Windows on Arm keeps its Arm Program Files in values of their own,
        // named by neither of the other Program Files values.
        {"the Arm Program Files", HKEY_LOCAL_MACHINE, currentVersion, KEY_WOW64_64KEY, L"ProgramFilesDir (Arm)", REG_SZ,
         armFiles, armFiles, L""},
        {"Windows' own in the Arm Program Files, one level below", HKEY_LOCAL_MACHINE, currentVersion, KEY_WOW64_64KEY,
         L"ProgramFilesDir (Arm)", REG_SZ, armOwn, armOwn + L"\\Windows NT\\quorvane-new", armOwn},
        {"the Arm Common Files", HKEY_LOCAL_MACHINE, currentVersion, KEY_WOW64_64KEY, L"CommonFilesDir (Arm)", REG_SZ,
         armCommon, armCommon, L""},
    };
    std::wstring temp;
    ASSERT_NO_FATAL_FAILURE(ReadStoredTemp(&temp));
    ASSERT_NE(temp, userTmp) << "the user's TEMP names another folder than TMP";

    for (const StoredFolderCase& c : cases) {
        SCOPED_TRACE(c.what);
        wchar_t expanded[MAX_PATH] = {};
        ASSERT_GT(ExpandEnvironmentStringsW(c.data.c_str(), expanded, MAX_PATH), 0u);
        if (c.absent.empty())
            ASSERT_EQ(Upper(expanded), Upper(c.argument)) << "the value names the folder given";
        else
            ASSERT_FALSE(PathExists(c.absent)) << "the value names a folder that is not there";
        ASSERT_TRUE(MakeFolder(c.argument)) << Utf8(c.argument);
        std::wstring canary;
        ASSERT_NO_FATAL_FAILURE(PlaceCanary(c.argument, &canary));
        {
            StoredValue value(c.root, c.key, c.view, c.value, c.type, c.data);
            ASSERT_TRUE(value.set()) << Utf8(c.key + L"\\" + c.value);
            ExpectFolderKept(Remove(c.argument, &environment), c.argument);
        }
        EXPECT_TRUE(PathExists(canary));
        DeleteFileW(LongPath(canary).c_str());
    }
    for (const std::wstring& made :
         {L"C:\\quorvane-temp" + page, L"C:\\quorvane-profiles" + page + L"\\erin", L"C:\\quorvane-profiles" + page})
        RemoveDirectoryW(made.c_str());
}

TEST_F(Protection, EveryUsersProfileIsRefused)
{
    // Another user's profile in the profiles folder, and one the machine lists
    // elsewhere; folders below them are still removed as usual.
    std::wstring alice = L"C:\\users\\quorvane-alice";
    MakeFolder(alice + L"\\Documents");
    std::wstring listed = scratch_ + L"\\profiles\\bob";
    MakeFolder(listed + L"\\Documents");
    const wchar_t* key = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList\\S-1-5-21-7-7-7-1077";
    HKEY profile;
    ASSERT_EQ(
        RegCreateKeyExW(HKEY_LOCAL_MACHINE, key, 0, NULL, 0, KEY_SET_VALUE | KEY_WOW64_64KEY, NULL, &profile, NULL),
        ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(profile, L"ProfileImagePath", 0, REG_EXPAND_SZ,
                             reinterpret_cast<const BYTE*>(listed.c_str()),
                             static_cast<DWORD>((listed.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
    RegCloseKey(profile);

    for (const std::wstring& folder : {alice, listed, scratch_ + L"\\profiles"}) {
        SCOPED_TRACE(Utf8(folder));
        std::wstring canary;
        ASSERT_NO_FATAL_FAILURE(
            PlaceCanary(folder + (folder == scratch_ + L"\\profiles" ? L"\\bob" : L"\\Documents"), &canary));
        ExpectFolderKept(Remove(folder), folder);
        EXPECT_TRUE(PathExists(canary));
    }
    std::wstring below = listed + L"\\Documents\\" PRODUCT_NAME;
    MakeFolder(below + L"\\lib");
    WriteTextFile(below + L"\\lib\\app.jar", "jar");
    ASSERT_TRUE(PathExists(below + L"\\lib\\app.jar"));
    ExpectClosing(Remove(below), below);
    EXPECT_FALSE(PathExists(below));

    RegDeleteKeyExW(HKEY_LOCAL_MACHINE, key, KEY_WOW64_64KEY, 0);
    DeleteFileW((alice + L"\\Documents\\quorvane-canary.txt").c_str());
    RemoveDirectoryW((alice + L"\\Documents").c_str());
    RemoveDirectoryW(alice.c_str());
}

TEST_F(Protection, DeviceAndQuotedFormsOfTheSystemsFoldersGetTheWarning)
{
    // Not walked, whatever they name; but never "delete this by hand" for a
    // folder that Windows uses.
    std::wstring documents = L"C:\\users\\" + ProfileName() + L"\\Documents";
    std::wstring canary;
    ASSERT_NO_FATAL_FAILURE(PlaceCanary(documents, &canary));
    for (const std::wstring& argument : {L"\\\\?\\" + documents, L"\\\\.\\" + documents, L"\\\\?\\" + documents + L"\\",
                                         std::wstring(L"\\\\?\\C:\\"), std::wstring(L"\\\\?\\C:\\users\\..")}) {
        SCOPED_TRACE(Utf8(argument));
        ExpectFolderKept(Remove(argument), argument);
        EXPECT_TRUE(PathExists(canary));
    }
    // One pair of quotes names the folder inside them, refused as that folder.
    ExpectFolderKept(Remove(L"\"" + documents + L"\""), documents);
    ExpectFolderKept(Remove(L"\"\\\\?\\" + documents + L"\""), L"\\\\?\\" + documents);
    EXPECT_TRUE(PathExists(canary));
    std::wstring app = scratch_ + L"\\app";
    MakeFolder(app + L"\\lib");
    WriteTextFile(app + L"\\lib\\app.jar", "jar");
    ASSERT_TRUE(PathExists(app + L"\\lib\\app.jar"));
    ExpectClosing(Remove(L"\\\\?\\" + app), L"\\\\?\\" + app);
    EXPECT_TRUE(PathExists(app + L"\\lib\\app.jar")) << "a device path is never walked";
    DeleteFileW(LongPath(canary).c_str());
}

struct FolderRow {
    const char* what;
    std::wstring folder;
    bool alsoInCodePage932;  // the rest run in 1252 alone, to keep the run short
};

std::vector<std::wstring> FoldersOfThisCodePage(const std::vector<FolderRow>& rows)
{
    std::vector<std::wstring> folders;
    for (const FolderRow& row : rows) {
        if (QUORVANE_CODE_PAGE == 1252 || row.alsoInCodePage932)
            folders.push_back(row.folder);
    }
    return folders;
}

TEST_F(Protection, WindowsOwnFoldersAreRefusedWithEverythingBelowThem)
{
    std::wstring windows = Variable(L"windir"), system = ShellFolderAsNamed(CSIDL_SYSTEM);
    ASSERT_FALSE(windows.empty());
    ASSERT_EQ(system.compare(0, windows.size() + 1, windows + L"\\"), 0) << "System32 lies in the Windows folder";
    std::wstring profile = Variable(L"USERPROFILE");
    std::wstring localMicrosoft = ShellFolderAsNamed(CSIDL_LOCAL_APPDATA) + L"\\Microsoft";
    ASSERT_EQ(localMicrosoft.compare(0, profile.size() + 1, profile + L"\\"), 0);
    const std::vector<FolderRow> rows = {
        {"all users' Programs", ShellFolderAsNamed(CSIDL_COMMON_PROGRAMS), true},
        {"all users' Startup", ShellFolderAsNamed(CSIDL_COMMON_STARTUP), false},
        {"the user's Programs", ShellFolderAsNamed(CSIDL_PROGRAMS), true},
        {"Administrative Tools", ShellFolderAsNamed(CSIDL_COMMON_ADMINTOOLS), false},
        {"a new folder in the user's Start Menu", ShellFolderAsNamed(CSIDL_STARTMENU) + L"\\quorvane-new", false},
        {"Fonts", ShellFolderAsNamed(CSIDL_FONTS), false},
        {"Windows' Temp", windows + L"\\Temp", true},
        {"drivers\\etc", system + L"\\drivers\\etc", false},
        {"a new folder just below System32", system + L"\\quorvane-new", true},
        {"a new folder just below Windows", windows + L"\\quorvane-new", true},
        {"the same through another drive letter", L"S" + windows.substr(1) + L"\\quorvane-new", false},
        {"AppData\\Local\\Microsoft", localMicrosoft, true},
        {"a new folder in it, through the profile's drive letter",
         L"P:" + localMicrosoft.substr(profile.size()) + L"\\quorvane-new", false},
        {"AppData\\Roaming\\Microsoft", ShellFolderAsNamed(CSIDL_APPDATA) + L"\\Microsoft\\quorvane-new", false},
        {"AppData\\LocalLow\\Microsoft", KnownFolder(FOLDERID_LocalAppDataLow) + L"\\Microsoft\\quorvane-new", false},
        {"ProgramData\\Microsoft", ShellFolderAsNamed(CSIDL_COMMON_APPDATA) + L"\\Microsoft\\quorvane-new", false},
    };
    ASSERT_TRUE(PathExists(L"S:\\") && PathExists(L"P:\\"))
        << "the drive letters are mapped by the prefix (cmake/wine-prefix)";
    ExpectEachRefusedWithItsCanary(FoldersOfThisCodePage(rows));
}

TEST_F(Protection, EveryKnownFolderIsRefused)
{
    // Folders that only the known-folder manager names, besides those the issue found walked.
    const std::vector<FolderRow> rows = {
        {"Links", KnownFolder(FOLDERID_Links), true},
        {"Contacts", KnownFolder(FOLDERID_Contacts), false},
        {"Searches", KnownFolder(FOLDERID_SavedSearches), false},
        {"Public Music", KnownFolder(FOLDERID_PublicMusic), false},
        {"Public Pictures", KnownFolder(FOLDERID_PublicPictures), false},
        {"Public Videos", KnownFolder(FOLDERID_PublicVideos), false},
        {"Public Downloads", KnownFolder(FOLDERID_PublicDownloads), true},
    };
    ExpectEachRefusedWithItsCanary(FoldersOfThisCodePage(rows));
}

TEST_F(Protection, ProductFoldersBesideTheSystemsFoldersAreRemoved)
{
    std::wstring documents = ShellFolderAsNamed(CSIDL_PERSONAL);
    ASSERT_FALSE(IsLink(documents)) << "Documents leads out of the prefix";
    const std::wstring folders[] = {
        L"C:\\Program Files\\" PRODUCT_NAME,
        L"C:\\Program Files (x86)\\" PRODUCT_NAME,
        L"C:\\Program Files\\Common Files\\" PRODUCT_NAME,
        ShellFolderAsNamed(CSIDL_APPDATA) + L"\\" PRODUCT_NAME,
        ShellFolderAsNamed(CSIDL_LOCAL_APPDATA) + L"\\Programs\\" PRODUCT_NAME,
        ShellFolderAsNamed(CSIDL_COMMON_APPDATA) + L"\\" PRODUCT_NAME,
        L"C:\\" PRODUCT_NAME,
        documents + L"\\" PRODUCT_NAME,
    };
    for (const std::wstring& folder : folders) {
        SCOPED_TRACE(Utf8(folder));
        ASSERT_TRUE(ReadyFolder(folder.substr(0, folder.find_last_of(L'\\'))));
        ASSERT_TRUE(MakeFolder(folder + L"\\lib"));
        ASSERT_TRUE(WriteTextFile(folder + L"\\lib\\app.jar", "jar")
                    && WriteTextFile(folder + L"\\starter.exe", "exe"));
        ExpectClosing(Remove(folder), folder);
        EXPECT_FALSE(PathExists(folder));
    }
}

TEST_F(Protection, AnotherUsersShellFoldersAreRefusedWhereTheyPointTo)
{
    // A user whose hive is loaded (as when that user is logged on while an
    // administrator runs the remover): Documents redirected outside the
    // profile, Pictures in it by "%USERPROFILE%", which is that user's and
    // not the running account's.
    const std::wstring sid = L"S-1-5-21-7-7-7-1078";
    std::wstring profile = scratch_ + L"\\profiles\\erin";
    std::wstring documents = scratch_ + L"\\redirected\\erin-documents";
    std::wstring pictures = profile + L"\\Bilder";
    for (const std::wstring& folder : {documents + L"\\" PRODUCT_NAME, pictures})
        ASSERT_TRUE(MakeFolder(folder));
    const std::wstring profileKey = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList\\" + sid;
    const std::wstring hiveKey = sid + L"\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
    struct StoredValue {
        HKEY root;
        std::wstring key, name, data;
        REGSAM view;
    };
    const StoredValue values[] = {
        {HKEY_LOCAL_MACHINE, profileKey, L"ProfileImagePath", profile, KEY_WOW64_64KEY},
        {HKEY_USERS, hiveKey, L"Personal", documents, 0},
        {HKEY_USERS, hiveKey, L"My Pictures", L"%USERPROFILE%\\Bilder", 0},
    };
    for (const StoredValue& value : values) {
        HKEY key;
        ASSERT_EQ(
            RegCreateKeyExW(value.root, value.key.c_str(), 0, NULL, 0, KEY_SET_VALUE | value.view, NULL, &key, NULL),
            ERROR_SUCCESS);
        LONG set =
            RegSetValueExW(key, value.name.c_str(), 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(value.data.c_str()),
                           static_cast<DWORD>((value.data.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(key);
        ASSERT_EQ(set, ERROR_SUCCESS);
        wchar_t read[MAX_PATH] = {};
        DWORD size = sizeof read - sizeof read[0];
        ASSERT_EQ(RegGetValueW(value.root, value.key.c_str(), value.name.c_str(),
                               RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND | (value.view ? RRF_SUBKEY_WOW6464KEY : 0), NULL,
                               read, &size),
                  ERROR_SUCCESS)
            << "the fixture is not in the registry: " << Utf8(value.key);
        ASSERT_EQ(std::wstring(read), value.data);
    }

    for (const std::wstring& folder : {documents, scratch_ + L"\\redirected", pictures}) {
        SCOPED_TRACE(Utf8(folder));
        std::wstring canary;
        ASSERT_NO_FATAL_FAILURE(PlaceCanary(folder, &canary));
        ExpectFolderKept(Remove(folder), folder);
        EXPECT_TRUE(PathExists(canary));
    }
    // Below them, folders go as usual.
    std::wstring below = documents + L"\\" PRODUCT_NAME;
    ASSERT_TRUE(WriteTextFile(below + L"\\app.jar", "jar"));
    ExpectClosing(Remove(below), below);
    EXPECT_FALSE(PathExists(below));

    RegDeleteKeyExW(HKEY_LOCAL_MACHINE, profileKey.c_str(), KEY_WOW64_64KEY, 0);
    EXPECT_EQ(RegDeleteTreeW(HKEY_USERS, sid.c_str()), ERROR_SUCCESS);
}

// The user's Documents as User Shell Folders stores it, in spellings the
// shell accepts and the extended-length form does not: each names the real
// folder made here only once read as Win32 reads a path.
TEST_F(Protection, DocumentsInEverySpellingTheShellAcceptsIsRefused)
{
    const std::wstring base = L"C:\\quorvane-usf" + std::to_wstring(QUORVANE_CODE_PAGE);
    const std::wstring baseSlashed = L"C:/quorvane-usf" + std::to_wstring(QUORVANE_CODE_PAGE);
    const std::wstring baseName = base.substr(3);
    struct SpelledValue {
        const char* what;
        std::wstring stored;  // REG_EXPAND_SZ, as the user's hive holds it
        std::wstring folder;  // the folder it names, made here
        bool alsoInCodePage932;
    } cases[] = {
        {"forward slashes", baseSlashed + L"/2/Docs", base + L"\\2\\Docs", true},
        {"doubled separators", L"C:\\\\" + baseName + L"\\\\14\\\\Docs", base + L"\\14\\Docs", false},
        {"dot-dot parts from the profile", L"%HOMEDRIVE%%HOMEPATH%\\..\\..\\" + baseName + L"\\10\\Docs",
         base + L"\\10\\Docs", false},
        {"a dot-dot past a part that is missing", base + L"\\9\\X\\..\\Docs", base + L"\\9\\Docs", true},
        {"a trailing blank", base + L"\\3\\Docs ", base + L"\\3\\Docs", true},
        {"a trailing dot", base + L"\\4\\Docs.", base + L"\\4\\Docs", false},
    };
    const std::wstring key = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
    ASSERT_FALSE(PathExists(base + L"\\9\\X")) << "the part the value passes must be missing";
    for (const SpelledValue& c : cases) {
        if (QUORVANE_CODE_PAGE != 1252 && !c.alsoInCodePage932)
            continue;
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(ReadyFolder(c.folder));
        std::wstring canary;
        ASSERT_NO_FATAL_FAILURE(PlaceCanary(c.folder, &canary));
        {
            StoredValue value(HKEY_CURRENT_USER, key, 0, L"Personal", REG_EXPAND_SZ, c.stored);
            ASSERT_TRUE(value.set());
            for (const std::wstring& argument : {c.folder, c.folder.substr(0, c.folder.find_last_of(L'\\'))}) {
                SCOPED_TRACE(Utf8(argument));
                ExpectFolderKept(Remove(argument), argument);
                EXPECT_TRUE(PathExists(canary));
            }
        }
        DeleteFileW(LongPath(canary).c_str());
    }
    TakeAwayMadeFolders();
}

// A profile of another account that ProfileList names, in a folder of the
// test's own, and its sid's key below HKEY_USERS where its hive is loaded;
// both taken away afterwards.
class OtherAccount {
public:
    OtherAccount(const std::wstring& sid, const std::wstring& profile)
        : sid_(sid)
    {
        profileKey_ = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList\\" + sid;
        profileValue_.reset(new StoredValue(HKEY_LOCAL_MACHINE, profileKey_, KEY_WOW64_64KEY, L"ProfileImagePath",
                                            REG_EXPAND_SZ, profile));
    }
    ~OtherAccount()
    {
        // Last made first: the first one made the key.
        while (!hiveValues_.empty())
            hiveValues_.pop_back();
        profileValue_.reset();
        RegDeleteTreeW(HKEY_USERS, sid_.c_str());
    }
    bool listed() const { return profileValue_->set(); }
    // A value of the user's User Shell Folders, as if that user's hive were loaded.
    bool SetShellFolder(const std::wstring& name, const std::wstring& data, DWORD type = REG_EXPAND_SZ)
    {
        hiveValues_.emplace_back(new StoredValue(
            HKEY_USERS, sid_ + L"\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders", 0, name,
            type, data));
        return hiveValues_.back()->set();
    }

private:
    std::wstring sid_, profileKey_;
    std::unique_ptr<StoredValue> profileValue_;
    std::vector<std::unique_ptr<StoredValue>> hiveValues_;
};

TEST_F(Protection, AnotherAccountsWindowsFoldersAreRefusedWithItsHiveOrWithout)
{
    // As when Intune or Configuration Manager runs the uninstall as SYSTEM, or
    // another account's elevation does: erin's folders are refused as the
    // running account's are, whether her hive is loaded or ProfileList alone
    // names her profile.
    for (bool hiveLoaded : {true, false}) {
        SCOPED_TRACE(hiveLoaded ? "hive loaded" : "ProfileList alone");
        std::wstring profile = scratch_ + L"\\accounts\\" + (hiveLoaded ? L"erin" : L"erin-unloaded");
        std::wstring startMenu = profile + L"\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu";
        OtherAccount erin(hiveLoaded ? L"S-1-5-21-7-7-7-1090" : L"S-1-5-21-7-7-7-1091", profile);
        ASSERT_TRUE(erin.listed());
        if (hiveLoaded) {
            // Her Start Menu moved out of her profile: only her hive names it.
            startMenu = scratch_ + L"\\accounts\\erin-start-menu";
            ASSERT_TRUE(erin.SetShellFolder(L"Start Menu", startMenu));
            // Her Documents elsewhere, stored as a plain REG_SZ, as Windows may store it.
            ASSERT_TRUE(erin.SetShellFolder(L"Personal", scratch_ + L"\\accounts\\erin-documents", REG_SZ));
        }
        std::vector<FolderRow> rows = {
            {"Outlook's folder", profile + L"\\AppData\\Local\\Microsoft\\Outlook", true},
            {"Signatures", profile + L"\\AppData\\Roaming\\Microsoft\\Signatures", false},
            {"a Programs subfolder of her Start Menu", startMenu + L"\\Programs\\Tools", true},
            {"LocalLow", profile + L"\\AppData\\LocalLow", false},
            {"a folder in LocalLow", profile + L"\\AppData\\LocalLow\\quorvane-new", false},
            {"her per-user Program Files", profile + L"\\AppData\\Local\\Programs", true},
            {"her Packages", profile + L"\\AppData\\Local\\Packages\\quorvane-new", false},
            {"her Documents", profile + L"\\Documents", false},
            {"her profile", profile, false},
        };
        if (hiveLoaded)
            rows.push_back({"her Documents, a REG_SZ value", scratch_ + L"\\accounts\\erin-documents", true});
        ExpectEachRefusedWithItsCanary(FoldersOfThisCodePage(rows));
        ExpectProductRemovedAt(profile + L"\\AppData\\Local\\Programs\\" PRODUCT_NAME);
    }
}

TEST_F(Protection, AMachineOfMoreFoldersThanTheSetHoldsRefusesEveryFolder)
{
    // More protected folders than the set has room for, as on a terminal
    // server of many profiles; here sooner, by long names: 80 profiles of
    // some 230 units, about 19 folders each, more than its 262,144 units of
    // text. The run refuses the product's folder rather than protect less;
    // with them gone it goes.
    std::wstring product = scratch_ + L"\\" PRODUCT_NAME;
    ASSERT_TRUE(ReadyFolder(product + L"\\lib"));
    ASSERT_TRUE(WriteTextFile(product + L"\\lib\\app.jar", "jar"));
    {
        std::vector<std::unique_ptr<OtherAccount>> accounts;
        for (int i = 0; i < 80; ++i) {
            std::wstring profile = scratch_ + L"\\many\\user" + std::to_wstring(i) + L"\\" + std::wstring(150, L'n');
            accounts.emplace_back(new OtherAccount(L"S-1-5-21-7-7-8-" + std::to_wstring(1000 + i), profile));
            ASSERT_TRUE(accounts.back()->listed()) << i;
        }
        ExpectFolderKept(Remove(product), product);
        EXPECT_TRUE(PathExists(product + L"\\lib\\app.jar"));
    }
    ExpectProductRemovedAt(product);
}

TEST_F(Protection, WindowsOwnFoldersBeyondTheWindowsFolderAreRefusedWhole)
{
    // Made where the prefix lacks them (Wine installs some itself); each
    // refused, and a new folder one level below it too.
    std::wstring programData = ShellFolderAsNamed(CSIDL_COMMON_APPDATA);
    std::wstring localAppData = ShellFolderAsNamed(CSIDL_LOCAL_APPDATA);
    ASSERT_FALSE(programData.empty() || localAppData.empty());
    const std::vector<FolderRow> owned = {
        {"Internet Explorer", L"C:\\Program Files\\Internet Explorer", true},
        {"Windows NT", L"C:\\Program Files\\Windows NT", false},
        {"Common Files\\System", L"C:\\Program Files\\Common Files\\System", false},
        {"Common Files\\microsoft shared", L"C:\\Program Files\\Common Files\\microsoft shared", false},
        {"Windows Defender", L"C:\\Program Files\\Windows Defender", false},
        {"WindowsApps", L"C:\\Program Files\\WindowsApps", true},
        {"x86 Internet Explorer", L"C:\\Program Files (x86)\\Internet Explorer", false},
        {"x86 Microsoft (Edge)", L"C:\\Program Files (x86)\\Microsoft", true},
        {"the recycle bin", L"C:\\$Recycle.Bin", false},
        {"System Volume Information", L"C:\\System Volume Information", false},
        {"Recovery", L"C:\\Recovery", false},
        {"Boot", L"C:\\Boot", false},
        {"PerfLogs", L"C:\\PerfLogs", true},
        {"Windows.old", L"C:\\Windows.old", false},
        {"Package Cache", programData + L"\\Package Cache", false},
        {"ProgramData's Packages", programData + L"\\Packages", false},
        {"the user's Packages", localAppData + L"\\Packages", true},
    };
    std::vector<FolderRow> rows;
    for (const FolderRow& row : owned) {
        rows.push_back(row);
        rows.push_back({row.what, row.folder + L"\\quorvane-new", row.alsoInCodePage932});
    }
    ExpectEachRefusedWithItsCanary(FoldersOfThisCodePage(rows));
}

TEST_F(Protection, ThePerUserProgramFilesIsRefusedAndAProductInItRemoved)
{
    // Wine names no per-user Program Files known folder: it is derived as
    // Windows lays it out.
    std::wstring programs = ShellFolderAsNamed(CSIDL_LOCAL_APPDATA) + L"\\Programs";
    ASSERT_TRUE(HasNoLinkOnTheWay(programs));
    ExpectEachRefusedWithItsCanary({programs, programs + L"\\Common"});
    ExpectProductRemovedAt(programs + L"\\" PRODUCT_NAME);
}

}  // namespace
