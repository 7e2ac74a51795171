// The threat: an install folder registered as one Windows or other programs
// use (C:\Windows, a profile, Program Files, a Documents moved elsewhere), in
// any spelling, whose walk would delete what is not the product's. Every such
// folder is gathered once a run and compared as named, as resolved, and by
// identity. docs/remover-safety.md, "Folders that are refused".
#include "system_folders.h"

#include <initguid.h>
#include <knownfolders.h>
#include <shlobj.h>

#include "path_text.h"
#include "scoped.h"
#include "shell_calls.h"
#include "text.h"
#include "trace.h"
#include "windows_names.h"

// How a source gives its folder.
enum SourceKind {
    FROM_CALL,             // number: one of kernel32's folder calls (CALL_...)
    FROM_SHELL,            // number: the shell's folder number (CSIDL_...)
    FROM_KNOWN,            // number: an entry of kKnownFolderIds
    FROM_VARIABLE,         // number: the name (NAME_...) of an environment variable
    FROM_MACHINE_VALUE,    // number: the name of a value of HKLM's CurrentVersion key, 64-bit view
    FROM_USER_VALUE,       // number: the name of a value of HKCU\Environment
    FROM_DRIVE_ROOTS,      // each fixed drive's root
    FROM_PROFILES,         // every profile ProfileList names, and its layout and shell folders
    FROM_PROFILES_FOLDER,  // the profiles folder and each folder directly inside it
    FROM_KNOWN_FOLDERS,    // every folder the known-folder manager lists
};

enum FolderCall { CALL_WINDOWS, CALL_SYSTEM_WINDOWS, CALL_SYSTEM, CALL_SYSTEM_WOW64, CALL_TEMP };

// Names of variables and values, ASCII, each ended by a NUL; widened on use.
enum SourceName {
    NAME_PROGRAM_FILES_NATIVE,
    NAME_COMMON_FILES_NATIVE,
    NAME_PROGRAM_FILES,
    NAME_COMMON_FILES,
    NAME_PROGRAM_FILES_X86,
    NAME_COMMON_FILES_X86,
    NAME_PROGRAM_FILES_ARM,
    NAME_COMMON_FILES_ARM,
    NAME_TEMP,
    NAME_TMP,
};
static const char kSourceNames[] = "ProgramW6432\0CommonProgramW6432\0ProgramFilesDir\0CommonFilesDir\0"
                                   "ProgramFilesDir (x86)\0CommonFilesDir (x86)\0ProgramFilesDir (Arm)\0"
                                   "CommonFilesDir (Arm)\0TEMP\0TMP\0";

// The folders a source's folder holds that are protected, in place of the
// folder itself: names (a path below it) each ended by a NUL, ASCII.
enum NameList {
    LIST_ITSELF,
    LIST_MICROSOFT,
    LIST_LOCAL_OWN,
    LIST_USER_PROGRAMS,
    LIST_PROGRAM_DATA_OWN,
    LIST_COMPONENTS,
    LIST_COMMON_COMPONENTS,
    LIST_ROOT_FOLDERS,
    LIST_PROFILE_OWN,
    LIST_PROFILE_IN_USE,
};
// One text: each list ended by an empty name, in the order of NameList from LIST_MICROSOFT.
static const char kNameLists[] =
    "Microsoft\0\0"
    "Microsoft\0Packages\0\0"
    // The per-user Program Files, as Windows lays it out (Wine names none):
    // its Common folder, in use, refuses it and every folder above it too.
    "Programs\\Common\0\0"
    "Microsoft\0Package Cache\0Packages\0\0"
    // Windows' components in each Program Files folder.
    "Common Files\\System\0Common Files\\microsoft shared\0Internet Explorer\0Microsoft\0Windows Defender\0"
    "Windows Defender Advanced Threat Protection\0Windows Mail\0Windows Media Player\0"
    "Windows Multimedia Platform\0Windows NT\0Windows Photo Viewer\0Windows Portable Devices\0"
    "Windows Security\0Windows Sidebar\0WindowsApps\0ModifiableWindowsApps\0WindowsPowerShell\0\0"
    "System\0microsoft shared\0\0"
    // Folders Windows keeps at a drive's root.
    "$Recycle.Bin\0System Volume Information\0Recovery\0Boot\0PerfLogs\0Windows.old\0$WinREAgent\0Config.Msi\0\0"
    // Every profile's own folders of Windows' (its Start Menu lies in Roaming's Microsoft).
    "AppData\\Roaming\\Microsoft\0AppData\\Local\\Microsoft\0AppData\\LocalLow\0AppData\\Local\\Packages\0\0"
    // A profile's folders in use where its hive is not loaded: the standard
    // layout, its deepest folders only, since each refuses every folder above
    // it (AppData, the profile).
    "AppData\\Roaming\0AppData\\Local\\Programs\\Common\0AppData\\Local\\Temp\0Desktop\0Documents\0Downloads\0"
    "Music\0Pictures\0Videos\0Favorites\0Links\0Contacts\0Searches\0Saved Games\0OneDrive\0";

static const KNOWNFOLDERID* const kKnownFolderIds[] = {
    &FOLDERID_LocalAppDataLow, &FOLDERID_Downloads,       &FOLDERID_SavedGames,
    &FOLDERID_Public,          &FOLDERID_PublicDownloads, &FOLDERID_UserProfiles,
};
// The per-user Program Files is derived below (CSIDL_LOCAL_APPDATA, LIST_USER_PROGRAMS), where
// the known-folder manager also lists it on Windows.
enum KnownFolder {
    KNOWN_LOCAL_LOW,
    KNOWN_DOWNLOADS,
    KNOWN_SAVED_GAMES,
    KNOWN_PUBLIC,
    KNOWN_PUBLIC_DOWNLOADS,
    KNOWN_PROFILES
};

// One source of protected folders: where its folder comes from, the rules it
// is protected by, and which folders below it are the protected ones.
struct FolderSource {
    BYTE kind;
    BYTE rules;
    BYTE number;
    BYTE below;
};

// Kept on one line each: clang-format splits a braced initializer in a macro.
// clang-format off
#define WHOLE(kind, number, below) {kind, RULE_WHOLE, number, below}
#define IN_USE(kind, number) {kind, RULE_IN_USE, number, LIST_ITSELF}
// clang-format on

// Every source, walked by one loop. A 32-bit program's shell calls name the
// x86 Program Files; the native ones come from the environment and the
// machine's settings (on a 32-bit system the 64-bit view is the only one).
static const FolderSource kFolderSources[] = {
    // Windows' own, whole. Both Windows folders: a program that does not
    // declare itself aware of Terminal Services is told one of its user's own.
    WHOLE(FROM_CALL, CALL_WINDOWS, LIST_ITSELF),
    WHOLE(FROM_CALL, CALL_SYSTEM_WINDOWS, LIST_ITSELF),
    WHOLE(FROM_SHELL, CSIDL_STARTMENU, LIST_ITSELF),
    WHOLE(FROM_SHELL, CSIDL_COMMON_STARTMENU, LIST_ITSELF),
    WHOLE(FROM_SHELL, CSIDL_APPDATA, LIST_MICROSOFT),
    WHOLE(FROM_SHELL, CSIDL_LOCAL_APPDATA, LIST_LOCAL_OWN),
    WHOLE(FROM_KNOWN, KNOWN_LOCAL_LOW, LIST_ITSELF),
    WHOLE(FROM_SHELL, CSIDL_COMMON_APPDATA, LIST_PROGRAM_DATA_OWN),
    WHOLE(FROM_SHELL, CSIDL_PROGRAM_FILES, LIST_COMPONENTS),
    WHOLE(FROM_SHELL, CSIDL_PROGRAM_FILESX86, LIST_COMPONENTS),
    WHOLE(FROM_SHELL, CSIDL_PROGRAM_FILES_COMMON, LIST_COMMON_COMPONENTS),
    WHOLE(FROM_SHELL, CSIDL_PROGRAM_FILES_COMMONX86, LIST_COMMON_COMPONENTS),
    WHOLE(FROM_VARIABLE, NAME_PROGRAM_FILES_NATIVE, LIST_COMPONENTS),
    WHOLE(FROM_VARIABLE, NAME_COMMON_FILES_NATIVE, LIST_COMMON_COMPONENTS),
    WHOLE(FROM_MACHINE_VALUE, NAME_PROGRAM_FILES, LIST_COMPONENTS),
    WHOLE(FROM_MACHINE_VALUE, NAME_COMMON_FILES, LIST_COMMON_COMPONENTS),
    WHOLE(FROM_MACHINE_VALUE, NAME_PROGRAM_FILES_X86, LIST_COMPONENTS),
    WHOLE(FROM_MACHINE_VALUE, NAME_COMMON_FILES_X86, LIST_COMMON_COMPONENTS),
    WHOLE(FROM_MACHINE_VALUE, NAME_PROGRAM_FILES_ARM, LIST_COMPONENTS),
    WHOLE(FROM_MACHINE_VALUE, NAME_COMMON_FILES_ARM, LIST_COMMON_COMPONENTS),
    WHOLE(FROM_DRIVE_ROOTS, 0, LIST_ROOT_FOLDERS),
    // In use, with every folder above them.
    IN_USE(FROM_CALL, CALL_WINDOWS),
    IN_USE(FROM_CALL, CALL_SYSTEM),
    IN_USE(FROM_CALL, CALL_SYSTEM_WOW64),
    IN_USE(FROM_CALL, CALL_TEMP),
    IN_USE(FROM_VARIABLE, NAME_PROGRAM_FILES_NATIVE),
    IN_USE(FROM_VARIABLE, NAME_COMMON_FILES_NATIVE),
    IN_USE(FROM_MACHINE_VALUE, NAME_PROGRAM_FILES),
    IN_USE(FROM_MACHINE_VALUE, NAME_COMMON_FILES),
    IN_USE(FROM_MACHINE_VALUE, NAME_PROGRAM_FILES_X86),
    IN_USE(FROM_MACHINE_VALUE, NAME_COMMON_FILES_X86),
    IN_USE(FROM_MACHINE_VALUE, NAME_PROGRAM_FILES_ARM),
    IN_USE(FROM_MACHINE_VALUE, NAME_COMMON_FILES_ARM),
    // The temp folder as the user's stored settings name it, whatever this process's TMP and TEMP say.
    IN_USE(FROM_USER_VALUE, NAME_TEMP),
    IN_USE(FROM_USER_VALUE, NAME_TMP),
    IN_USE(FROM_SHELL, CSIDL_SYSTEMX86),
    IN_USE(FROM_SHELL, CSIDL_PROGRAM_FILES),
    IN_USE(FROM_SHELL, CSIDL_PROGRAM_FILESX86),
    IN_USE(FROM_SHELL, CSIDL_PROGRAM_FILES_COMMON),
    IN_USE(FROM_SHELL, CSIDL_PROGRAM_FILES_COMMONX86),
    IN_USE(FROM_SHELL, CSIDL_COMMON_APPDATA),
    IN_USE(FROM_SHELL, CSIDL_PROFILE),
    IN_USE(FROM_SHELL, CSIDL_DESKTOPDIRECTORY),
    IN_USE(FROM_SHELL, CSIDL_PERSONAL),
    IN_USE(FROM_SHELL, CSIDL_MYMUSIC),
    IN_USE(FROM_SHELL, CSIDL_MYPICTURES),
    IN_USE(FROM_SHELL, CSIDL_MYVIDEO),
    IN_USE(FROM_SHELL, CSIDL_FAVORITES),
    IN_USE(FROM_SHELL, CSIDL_APPDATA),
    IN_USE(FROM_SHELL, CSIDL_LOCAL_APPDATA),
    IN_USE(FROM_SHELL, CSIDL_STARTMENU),
    IN_USE(FROM_SHELL, CSIDL_STARTUP),
    IN_USE(FROM_SHELL, CSIDL_TEMPLATES),
    IN_USE(FROM_SHELL, CSIDL_COMMON_DESKTOPDIRECTORY),
    IN_USE(FROM_SHELL, CSIDL_COMMON_DOCUMENTS),
    IN_USE(FROM_SHELL, CSIDL_COMMON_STARTMENU),
    IN_USE(FROM_SHELL, CSIDL_COMMON_STARTUP),
    IN_USE(FROM_SHELL, CSIDL_ADMINTOOLS),
    IN_USE(FROM_SHELL, CSIDL_COMMON_ADMINTOOLS),
    {FROM_SHELL, RULE_IN_USE, CSIDL_LOCAL_APPDATA, LIST_USER_PROGRAMS},
    IN_USE(FROM_KNOWN, KNOWN_LOCAL_LOW),
    IN_USE(FROM_KNOWN, KNOWN_DOWNLOADS),
    IN_USE(FROM_KNOWN, KNOWN_SAVED_GAMES),
    IN_USE(FROM_KNOWN, KNOWN_PUBLIC),
    IN_USE(FROM_KNOWN, KNOWN_PUBLIC_DOWNLOADS),
    IN_USE(FROM_PROFILES, 0),
    IN_USE(FROM_PROFILES_FOLDER, KNOWN_PROFILES),
    IN_USE(FROM_KNOWN_FOLDERS, 0),
};

// Registry keys, ASCII as the names above.
static const char kCurrentVersionKey[] = "Software\\Microsoft\\Windows\\CurrentVersion";
static const char kProfileListKey[] = "Software\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList";
// Below HKEY_USERS\<SID>\<kCurrentVersionKey>, where that user's hive is
// loaded: both, as they name a folder in use.
static const char kShellFolderKeys[] = "\\Explorer\\User Shell Folders\0\\Explorer\\Shell Folders\0";
// The longest name a registry key or value can have, and its terminator.
const DWORD kLongestRegistryName = 16384;

// A user's shell folder values that name one of Windows' own folders, or
// hold some: the Start Menu whole, AppData's Microsoft folders.
static const char kShellValueNames[] = "Start Menu\0Programs\0Startup\0Administrative Tools\0AppData\0Local AppData\0";
struct ShellValueRule {
    BYTE value;  // which of kShellValueNames
    BYTE below;
    BYTE rules;
};
static const ShellValueRule kShellValueRules[] = {
    {0, LIST_ITSELF, RULE_WHOLE},         {1, LIST_ITSELF, RULE_WHOLE},    {2, LIST_ITSELF, RULE_WHOLE},
    {3, LIST_ITSELF, RULE_WHOLE},         {4, LIST_MICROSOFT, RULE_WHOLE}, {5, LIST_LOCAL_OWN, RULE_WHOLE},
    {5, LIST_USER_PROGRAMS, RULE_IN_USE},
};
// ProfileList's own values: profiles of no account, and folders in use.
static const char kAccountlessProfiles[] = "Default\0Public\0";

// The fields the gathering works in, once for the whole of it.
struct Gathering {
    ProtectedSet* set;
    ShellCalls shell;
    WCHAR normal[kLongestText];    // a folder as Win32 reads it
    WCHAR composed[kLongestText];  // a folder and a name below it
    WCHAR base[kLongestText];      // a source's folder
    WCHAR profile[kLongestText];
    WCHAR stored[kLongestText];  // a registry value as stored
    WCHAR name[kLongestRegistryName];
    WCHAR sid[kLongestRegistryName];
    WCHAR key[kLongestRegistryName + 128];  // kKeyCapacity
};

// Appends ASCII text, widened; false (field unchanged) when it does not fit.
static bool AppendAscii(WCHAR* field, size_t capacity, const char* text)
{
    size_t length = TextLength(field), count = AsciiLength(text);
    if (count >= capacity - length)
        return false;
    for (size_t i = 0; i <= count; ++i)
        field[length + i] = static_cast<BYTE>(text[i]);
    return true;
}

static const char* NthName(const char* names, int n)
{
    for (; n > 0; --n)
        names += AsciiLength(names) + 1;
    return names;
}

// The same folder, as text: case ignored, trailing separators not counted.
static bool IsSameFolderText(const WCHAR* a, const WCHAR* b)
{
    return IsSameOrAncestorFolder(a, b, FoldCase) && IsSameOrAncestorFolder(b, a, FoldCase);
}

// Keeps text in the set's pool; NULL (the set incomplete) when it does not fit.
static const WCHAR* KeepText(ProtectedSet* set, const WCHAR* text)
{
    size_t length = TextLength(text);
    if (kProtectedTextUnits - set->used <= length) {
        set->complete = false;
        return NULL;
    }
    WCHAR* kept = set->text + set->used;
    CopyText(kept, length + 1, text);
    set->used += length + 1;
    return kept;
}

// A folder added once by its folded text; the rules of each source that names it are joined.
// The folder of the set its source names as text, or NULL.
static ProtectedFolder* FindNamed(ProtectedSet* set, const WCHAR* text)
{
    for (int i = 0; i < set->count; ++i) {
        if (IsSameFolderText(set->folders[i].named, text))
            return &set->folders[i];
    }
    return NULL;
}

static void Insert(ProtectedSet* set, const WCHAR* text, BYTE rules)
{
    ProtectedFolder* known = FindNamed(set, text);
    if (known != NULL) {
        known->rules |= rules;
        return;
    }
    const WCHAR* kept = set->count < kMostProtectedFolders ? KeepText(set, text) : NULL;
    if (kept == NULL) {
        set->complete = false;
        return;
    }
    ProtectedFolder* folder = &set->folders[set->count++];
    folder->named = kept;
    folder->resolved = NULL;
    folder->rules = rules;
    folder->hasIdentity = folder->opened = false;
}

// Spelled as Win32 reads it ("/" is "\", "." and ".." resolved, doubled
// separators, trailing dots and blanks dropped), whether or not it names
// anything; a value it cannot read protects as it is spelled.
static void AddFolder(Gathering* g, const WCHAR* text, BYTE rules)
{
    if (text[0] == 0)
        return;
    DWORD length = GetFullPathNameW(text, kLongestText, g->normal, NULL);
    TRACE_TEXT(rules & RULE_WHOLE ? "protected: whole" : "protected: in use", text);
    Insert(g->set, length > 0 && length < kLongestText ? g->normal : text, rules);
}

// The folder itself, or the names of the list below it.
// folder and one name below it (wide, or else ASCII) in g->composed; false when it does not fit.
static bool ComposeBelow(Gathering* g, const WCHAR* folder, const WCHAR* wideName, const char* asciiName)
{
    return CopyText(g->composed, kLongestText, folder) && AppendUnits(g->composed, kLongestText, L"\\", 1)
        && (wideName != NULL ? AppendText(g->composed, kLongestText, wideName)
                             : AppendAscii(g->composed, kLongestText, asciiName));
}

static void AddBelow(Gathering* g, const WCHAR* folder, int list, BYTE rules)
{
    if (folder[0] == 0)
        return;
    if (list == LIST_ITSELF) {
        AddFolder(g, folder, rules);
        return;
    }
    const char* name = kNameLists;
    for (int skipped = LIST_MICROSOFT; skipped < list; ++skipped) {
        while (*name != 0)
            name += AsciiLength(name) + 1;
        ++name;
    }
    for (; *name != 0; name += AsciiLength(name) + 1) {
        if (ComposeBelow(g, folder, NULL, name))
            AddFolder(g, g->composed, rules);
        else
            g->set->complete = false;
    }
}

// ASCII text, widened; false (field left empty) when it does not fit.
static bool Widen(WCHAR* field, size_t capacity, const char* text)
{
    field[0] = 0;
    return AppendAscii(field, capacity, text);
}

const size_t kKeyCapacity = kLongestRegistryName + 128;

// A folder named by a registry value, expanded where it is stored that way.
static bool ReadFolderValue(Gathering* g, HKEY root, const WCHAR* keyName, REGSAM view, const char* valueName,
                            WCHAR* field)
{
    WCHAR name[32];
    DWORD type = REG_NONE;
    DWORD size = sizeof g->stored - sizeof g->stored[0];
    LONG result;
    {
        ScopedRegistryKey key;
        if (!Widen(name, 32, valueName)
            || RegOpenKeyExW(root, keyName, 0, KEY_QUERY_VALUE | view, key.Receive()) != ERROR_SUCCESS)
            return false;
        result = RegQueryValueExW(key.Get(), name, NULL, &type, reinterpret_cast<BYTE*>(g->stored), &size);
    }
    if (result != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
        return false;
    // A stored value need not end in a terminator.
    g->stored[size / sizeof g->stored[0]] = 0;
    if (type == REG_SZ)
        return CopyText(field, kLongestText, g->stored);
    DWORD length = ExpandEnvironmentStringsW(g->stored, field, kLongestText);
    return length > 0 && length <= kLongestText;
}

static bool ReadKnownFolder(Gathering* g, REFKNOWNFOLDERID id, WCHAR* field)
{
    // Windows before Vista has neither these folders nor the call.
    if (g->shell.getKnownFolderPath == NULL)
        return false;
    PWSTR path = NULL;
    bool read = g->shell.getKnownFolderPath(id, KF_FLAG_DONT_VERIFY, NULL, &path) == S_OK && path != NULL
        && CopyText(field, kLongestText, path);
    g->shell.freeTaskMemory(path);
    return read;
}

// A kernel32 call's folder, of the length it returned: none when that is 0
// (the call failed: a 32-bit system has no WOW64 folder) or too long.
static bool Returned(WCHAR* field, DWORD length)
{
    if (length == 0 || length >= kLongestText)
        field[0] = 0;
    return field[0] != 0;
}

// kernel32's folder calls of one form, by CALL_... (the temp folder's takes its arguments the other way).
typedef UINT(WINAPI* FolderCallFunction)(LPWSTR, UINT);
static const FolderCallFunction kFolderCalls[] = {GetWindowsDirectoryW, GetSystemWindowsDirectoryW, GetSystemDirectoryW,
                                                  GetSystemWow64DirectoryW};

static bool ReadCall(int call, WCHAR* field)
{
    return Returned(field,
                    call == CALL_TEMP ? GetTempPathW(kLongestText, field) : kFolderCalls[call](field, kLongestText));
}

// The folder of a source that names one, into g->base; false where this
// system has none. A folder the shell's call does not know is skipped.
static bool ReadSourceFolder(Gathering* g, const FolderSource& source)
{
    WCHAR* field = g->base;
    field[0] = 0;
    const char* name = source.kind >= FROM_VARIABLE ? NthName(kSourceNames, source.number) : "";
    switch (source.kind) {
    case FROM_CALL:
        return ReadCall(source.number, field);
    case FROM_SHELL:
        return g->shell.getFolderPath(NULL, source.number | CSIDL_FLAG_DONT_VERIFY, NULL, SHGFP_TYPE_CURRENT, field)
            == S_OK;
    case FROM_KNOWN:
        return ReadKnownFolder(g, *kKnownFolderIds[source.number], field);
    case FROM_VARIABLE:
        return Widen(g->key, kKeyCapacity, name)
            && Returned(field, GetEnvironmentVariableW(g->key, field, kLongestText));
    default:
        bool machine = source.kind == FROM_MACHINE_VALUE;
        return Widen(g->key, kKeyCapacity, machine ? kCurrentVersionKey : "Environment")
            && ReadFolderValue(g, machine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER, g->key,
                               machine ? KEY_WOW64_64KEY : 0, name, field);
    }
}

// Every folder directly inside parent, with rules; a link among them is the
// user's layout and counts as well.
static void AddFoldersInside(Gathering* g, const WCHAR* parent, ULONG attributes, BYTE rules)
{
    if (!ComposeBelow(g, parent, L"*", NULL))
        return;
    WIN32_FIND_DATAW entry;
    ScopedFindHandle search(FindFirstFileW(g->composed, &entry));
    if (!search.IsValid())
        return;
    do {
        const WCHAR* name = entry.cFileName;
        if ((entry.dwFileAttributes & attributes) != attributes || !IsJoinableName(name, TextLength(name)))
            continue;
        if (ComposeBelow(g, parent, name, NULL))
            AddFolder(g, g->composed, rules);
    } while (FindNextFileW(search.Get(), &entry));
}

// Each fixed drive's root: the folders Windows keeps there by name, and any
// folder there that carries both the hidden and the system attribute.
static void AddDriveRoots(Gathering* g, const FolderSource& source)
{
    DWORD drives = GetLogicalDrives();
    for (int letter = 0; letter < 26; ++letter) {
        WCHAR root[4] = {static_cast<WCHAR>(L'A' + letter), L':', L'\\', 0};
        if (!(drives & (1UL << letter)) || GetDriveTypeW(root) != DRIVE_FIXED)
            continue;
        root[2] = 0;
        AddBelow(g, root, source.below, source.rules);
        AddFoldersInside(g, root, FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM,
                         source.rules);
    }
}

static bool IsAsciiName(const WCHAR* name, const char* ascii)
{
    return IsSameAsciiName(name, TextLength(name), ascii, FoldCase);
}

// One "%NAME%" of a stored value, as this process's environment has it.
static bool ExpandFromEnvironment(const WCHAR* variable, size_t count, WCHAR* field, size_t capacity)
{
    WCHAR name[kLongestRegistryName];
    WCHAR expanded[kLongestText];
    name[0] = 0;
    if (!AppendUnits(name, kLongestRegistryName, variable, count))
        return false;
    DWORD length = ExpandEnvironmentStringsW(name, expanded, kLongestText);
    return length > 0 && length <= kLongestText && AppendText(field, capacity, expanded);
}

// One shell folder value of a user's hive: in use, and by name one of
// Windows' own or a holder of some.
static void AddShellValue(Gathering* g, const WCHAR* valueName, const WCHAR* folder)
{
    AddFolder(g, folder, RULE_IN_USE);
    for (const ShellValueRule& rule : kShellValueRules) {
        if (IsAsciiName(valueName, NthName(kShellValueNames, rule.value)))
            AddBelow(g, folder, rule.below, rule.rules);
    }
}

// The shell folders of the user whose hive is loaded as HKEY_USERS\sid, as
// that user set them: a Documents moved elsewhere is that user's Documents
// still, and "%USERPROFILE%" in it is that user's profile, not the one of the
// account the remover runs as (an administrator's, or SYSTEM's).
static void AddHiveFolders(Gathering* g, const WCHAR* sid, const char* keyBelow)
{
    ScopedRegistryKey hive;
    if (!CopyText(g->key, kKeyCapacity, sid) || !AppendAscii(g->key, kKeyCapacity, "\\")
        || !AppendAscii(g->key, kKeyCapacity, kCurrentVersionKey) || !AppendAscii(g->key, kKeyCapacity, keyBelow)
        || RegOpenKeyExW(HKEY_USERS, g->key, 0, KEY_QUERY_VALUE, hive.Receive()) != ERROR_SUCCESS)
        return;
    HKEY key = hive.Get();
    for (DWORD index = 0;; ++index) {
        DWORD nameLength = kLongestRegistryName;
        DWORD type = REG_NONE;
        DWORD size = sizeof g->stored - sizeof g->stored[0];
        LONG result =
            RegEnumValueW(key, index, g->name, &nameLength, NULL, &type, reinterpret_cast<BYTE*>(g->stored), &size);
        // Longer than any path: no folder.
        if (result == ERROR_MORE_DATA)
            continue;
        if (result != ERROR_SUCCESS)
            break;
        if (type != REG_SZ && type != REG_EXPAND_SZ)
            continue;
        g->stored[size / sizeof g->stored[0]] = 0;
        bool read = type == REG_SZ
            ? CopyText(g->base, kLongestText, g->stored)
            : ExpandUserFolderValue(g->stored, g->profile, FoldCase, ExpandFromEnvironment, g->base, kLongestText);
        if (read)
            AddShellValue(g, g->name, g->base);
    }
}

// A profile in g->profile: the profile in use, its own folders of Windows'
// whole, its standard layout in use, and the shell folders of its hive.
static void AddProfile(Gathering* g, const WCHAR* sid)
{
    AddBelow(g, g->profile, LIST_PROFILE_OWN, RULE_WHOLE);
    AddBelow(g, g->profile, LIST_PROFILE_IN_USE, RULE_IN_USE);
    for (const char* key = kShellFolderKeys; sid != NULL && *key != 0; key += AsciiLength(key) + 1)
        AddHiveFolders(g, sid, key);
}

// Every user's profile, as the machine lists them (in its own view, whoever
// runs the remover), Default and Public included.
static void AddListedProfiles(Gathering* g)
{
    ScopedRegistryKey profileList;
    if (!Widen(g->key, kKeyCapacity, kProfileListKey)
        || RegOpenKeyExW(HKEY_LOCAL_MACHINE, g->key, 0, KEY_ENUMERATE_SUB_KEYS | KEY_WOW64_64KEY, profileList.Receive())
            != ERROR_SUCCESS)
        return;
    HKEY profiles = profileList.Get();
    for (const char* value = kAccountlessProfiles; *value != 0; value += AsciiLength(value) + 1) {
        if (ReadFolderValue(g, profiles, L"", KEY_WOW64_64KEY, value, g->profile))
            AddProfile(g, NULL);
    }
    WCHAR* sid = g->sid;
    for (DWORD index = 0;; ++index) {
        DWORD length = kLongestRegistryName;
        LONG result = RegEnumKeyExW(profiles, index, sid, &length, NULL, NULL, NULL, NULL);
        if (result == ERROR_MORE_DATA)
            continue;
        if (result != ERROR_SUCCESS)
            break;
        if (ReadFolderValue(g, profiles, sid, KEY_WOW64_64KEY, "ProfileImagePath", g->profile))
            AddProfile(g, sid);
    }
}

// The profiles folder, as the shell and as ProfileList name it, and every
// folder in it: other users' profiles too.
static void AddProfilesFolders(Gathering* g, const FolderSource& source)
{
    for (int from = 0; from < 2; ++from) {
        bool read = from == 0 ? ReadKnownFolder(g, *kKnownFolderIds[source.number], g->base)
                              : Widen(g->key, kKeyCapacity, kProfileListKey)
                && ReadFolderValue(g, HKEY_LOCAL_MACHINE, g->key, KEY_WOW64_64KEY, "ProfilesDirectory", g->base);
        if (read) {
            AddFolder(g, g->base, source.rules);
            AddFoldersInside(g, g->base, FILE_ATTRIBUTE_DIRECTORY, source.rules);
        }
    }
}

// One folder the known-folder manager lists; one without a path (a virtual
// folder, or one this system lacks) adds nothing.
static void AddKnownFolder(Gathering* g, IKnownFolderManager* manager, REFKNOWNFOLDERID id)
{
    ScopedComPointer<IKnownFolder> known;
    if (manager->GetFolder(id, known.Receive()) != S_OK || !known.IsValid())
        return;
    ScopedTaskMemory<WCHAR> path(g->shell.freeTaskMemory);
    if (known.Get()->GetPath(KF_FLAG_DONT_VERIFY, path.Receive()) == S_OK && path.Get() != NULL)
        AddFolder(g, path.Get(), RULE_IN_USE);
}

// Every folder the system registers, those a later Windows or a program adds
// included: one enumeration a run. Where the manager cannot be had, the
// table stands alone.
static void AddKnownFolders(Gathering* g)
{
    const ShellCalls& shell = g->shell;
    if (shell.initialize == NULL || shell.createInstance == NULL || shell.uninitialize == NULL
        || shell.freeTaskMemory == NULL)
        return;
    ScopedCom com(shell.initialize, shell.uninitialize);
    ScopedComPointer<IKnownFolderManager> manager;
    if (shell.createInstance(CLSID_KnownFolderManager, NULL, CLSCTX_INPROC_SERVER, IID_IKnownFolderManager,
                             reinterpret_cast<void**>(manager.Receive()))
            != S_OK
        || !manager.IsValid())
        return;
    ScopedTaskMemory<KNOWNFOLDERID> ids(shell.freeTaskMemory);
    UINT count = 0;
    if (manager.Get()->GetFolderIds(ids.Receive(), &count) == S_OK && ids.Get() != NULL) {
        for (UINT i = 0; i < count; ++i)
            AddKnownFolder(g, manager.Get(), ids.Get()[i]);
    }
}

static void AddFromSource(Gathering* g, const FolderSource& source)
{
    switch (source.kind) {
    case FROM_DRIVE_ROOTS:
        AddDriveRoots(g, source);
        return;
    case FROM_PROFILES:
        AddListedProfiles(g);
        return;
    case FROM_PROFILES_FOLDER:
        AddProfilesFolders(g, source);
        return;
    case FROM_KNOWN_FOLDERS:
        AddKnownFolders(g);
        return;
    default:
        if (ReadSourceFolder(g, source))
            AddBelow(g, g->base, source.below, source.rules);
    }
}

// Without the shell's folder call the folders cannot be told, and nothing is
// walked. Windows before Vista has no SHGetKnownFolderPath, and then needs no
// ole32 for it.
bool GatherProtectedFolders(ProtectedSet* set)
{
    set->count = 0;
    set->used = 0;
    set->resolved = false;
    set->unreachableRoots = 0;
    Gathering g;
    g.set = set;
    set->complete = LoadShellCalls(&g.shell) && (g.shell.getKnownFolderPath == NULL || g.shell.freeTaskMemory != NULL);
    if (!set->complete)
        return false;
    for (const FolderSource& source : kFolderSources)
        AddFromSource(&g, source);
    return set->complete;
}

// The folder being checked, in each form it is compared in.
// The folder being checked, in each form it is compared in, and the fields
// its check works in.
struct CheckedFolder {
    const WCHAR* fullPath;
    WCHAR finalPath[kLongestText];  // where the handle really is; empty without one
    VolumeFileIdentity identity;
    bool hasIdentity;
    WCHAR extended[kLongestText];
    WCHAR other[kLongestText];
};

// Opened only to be compared, links followed: nothing is ever done through it.
static HANDLE OpenToCompare(const WCHAR* extendedPath)
{
    return CreateFileW(extendedPath, FILE_READ_ATTRIBUTES, kShareAll, NULL, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                       NULL);
}

// The root a slow open may wait on: a bit for each drive letter, one for
// every share; 0 for a fixed or RAM drive, or another form.
static DWORD SlowRoot(const WCHAR* path)
{
    if (path[0] == L'\\' && path[1] == L'\\')
        return 1UL << 26;
    WCHAR root[4] = {path[0], L':', L'\\', 0};
    UINT type = path[1] == L':' ? GetDriveTypeW(root) : DRIVE_FIXED;
    bool slow = type == DRIVE_REMOVABLE || type == DRIVE_CDROM || type == DRIVE_REMOTE;
    return slow ? 1UL << ((path[0] | 0x20) - L'a') % 26 : 0;
}

// Where the folder really is: its final path and identity, read once.
static void ResolveFolder(ProtectedSet* set, ProtectedFolder* folder, WCHAR* extended, WCHAR* final)
{
    folder->opened = true;
    // Once an open on a removable, optical or remote drive (or a share)
    // failed for another reason than a missing name, the folders there
    // protect by their text alone: one wait a drive, never one a folder.
    DWORD root = SlowRoot(folder->named);
    if ((set->unreachableRoots & root) != 0 || !MakeExtendedLengthPath(folder->named, extended, kLongestText))
        return;
    ScopedKernelHandle openedHandle(OpenToCompare(extended));
    HANDLE opened = openedHandle.Get();
    if (!openedHandle.IsValid()) {
        DWORD error = GetLastError();
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND)
            set->unreachableRoots |= root;
        return;
    }
    folder->hasIdentity = ReadVolumeIdentity(opened, &folder->identity);
    if (ReadPlainFinalPath(opened, final, kLongestText) && !IsSameFolderText(final, folder->named))
        folder->resolved = KeepText(set, final);
}

// Every folder of the set opened once, for every question of the run.
static bool ResolveSet(ProtectedSet* set, CheckedFolder* checked)
{
    if (!set->resolved) {
        for (int i = 0; i < set->count; ++i)
            ResolveFolder(set, &set->folders[i], checked->extended, checked->other);
        set->resolved = true;
    }
    return set->complete;
}

// One form of the checked folder (empty: none) against another folder: at or
// below it (one of Windows' own protects the folder at or below it, whole),
// or at or above it (a folder in use protects the folder at or above it).
static bool FormLiesByRules(const WCHAR* form, const WCHAR* other, BYTE rules)
{
    return form[0] != 0
        && (((rules & RULE_WHOLE) && IsSameOrAncestorFolder(other, form, FoldCase))
            || ((rules & RULE_IN_USE) && IsSameOrAncestorFolder(form, other, FoldCase)));
}

// The two rules, for the folder as given and as its handle holds it.
static bool LiesByRules(const CheckedFolder& folder, const WCHAR* other, BYTE rules)
{
    return FormLiesByRules(folder.fullPath, other, rules) || FormLiesByRules(folder.finalPath, other, rules);
}

// Any folder of the set, by the rules of mask, as its source names it, as it
// resolves, and by identity: the same folder, whatever spelling reached it.
static bool IsRefusedBySet(const ProtectedSet& set, const CheckedFolder& folder, BYTE mask)
{
    for (int i = 0; i < set.count; ++i) {
        const ProtectedFolder& protectedFolder = set.folders[i];
        BYTE rules = protectedFolder.rules & mask;
        if (LiesByRules(folder, protectedFolder.named, rules)
            || (protectedFolder.resolved != NULL && LiesByRules(folder, protectedFolder.resolved, rules))
            || (rules != 0 && folder.hasIdentity && protectedFolder.hasIdentity
                && IsSameVolumeFile(folder.identity, protectedFolder.identity)))
            return true;
    }
    return false;
}

static bool IsWholeIdentity(const ProtectedSet& set, const VolumeFileIdentity& identity)
{
    for (int i = 0; i < set.count; ++i) {
        const ProtectedFolder& folder = set.folders[i];
        if ((folder.rules & RULE_WHOLE) && folder.hasIdentity && IsSameVolumeFile(folder.identity, identity))
            return true;
    }
    return false;
}

// The identity of a folder above the checked one, by its path: from the set
// where the set names that folder so (no path is opened twice), else opened.
static bool ReadIdentityAbove(ProtectedSet* set, const WCHAR* path, WCHAR* extended, VolumeFileIdentity* identity)
{
    const ProtectedFolder* known = FindNamed(set, path);
    if (known != NULL && known->opened) {
        *identity = known->identity;
        return known->hasIdentity;
    }
    // A drive or server alone ("C:", "\\server") has no extended form: the root is not climbed past.
    ScopedKernelHandle handle(MakeExtendedLengthPath(path, extended, kLongestText) ? OpenToCompare(extended)
                                                                                   : INVALID_HANDLE_VALUE);
    return handle.IsValid() && ReadVolumeIdentity(handle.Get(), identity);
}

// Each folder above the checked one, as its final path names them, by
// identity against Windows' own: another spelling of one folder (a share of
// the same volume, a second mount of it) gives other text but the same
// identity. An identity tells only "the same folder"; which folder lies
// inside which only a path tells, so the handle's final path is climbed,
// never the argument. A folder above that cannot be opened, or has no
// identity, is left to the comparison of paths.
static bool HasWholeFolderAbove(ProtectedSet* set, CheckedFolder* checked)
{
    const CheckedFolder& folder = *checked;
    WCHAR* above = checked->other;
    // Without a final path nothing is climbed: the loop ends at once.
    CopyText(above, kLongestText, folder.finalPath);
    size_t length = TextLength(above);
    for (;;) {
        while (length > 0 && above[length - 1] != L'\\')
            --length;
        if (length <= 1)
            return false;
        above[--length] = 0;
        VolumeFileIdentity identity;
        if (ReadIdentityAbove(set, above, checked->extended, &identity) && IsWholeIdentity(*set, identity))
            return true;
    }
}

// The forms the folder is compared in: as given, and where its handle really
// is. False when the handle cannot say where it is.
static bool DescribeFolder(CheckedFolder* folder, const WCHAR* fullPath, HANDLE handle)
{
    folder->fullPath = fullPath;
    folder->finalPath[0] = 0;
    folder->hasIdentity = false;
    if (handle == INVALID_HANDLE_VALUE)
        return true;
    folder->hasIdentity = ReadVolumeIdentity(handle, &folder->identity);
    return ReadPlainFinalPath(handle, folder->finalPath, kLongestText);
}

// The text alone may decide: then nothing is opened.
bool IsRefusedFolder(ProtectedSet* set, const WCHAR* fullPath, HANDLE folder, BYTE mask)
{
    CheckedFolder checked;
    return !set->complete || !DescribeFolder(&checked, fullPath, folder) || IsRefusedBySet(*set, checked, mask)
        || !ResolveSet(set, &checked) || IsRefusedBySet(*set, checked, mask)
        || ((mask & RULE_WHOLE) && HasWholeFolderAbove(set, &checked));
}
