// What the tests of the product's whole life share: shortcuts made and read
// through the shell's own link object, the shell folders they live in, the
// Uninstall entry as the registry holds it and as the .reg file gives it (the
// remover's runs and boxes: remover_fixture.h).
#pragma once

#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "harness.h"
#include "product.h"
#include "remover_fixture.h"

const wchar_t kUninstallEntryKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" PRODUCT_NAME;

// A shell folder (CSIDL_PROGRAMS, CSIDL_COMMON_DESKTOPDIRECTORY...), or empty.
std::wstring ShellFolder(int id);

struct ShortcutView {
    bool read = false;
    std::wstring target, arguments, workingFolder, iconPath;
    int iconIndex = -1;
};

// Saves a .lnk through IShellLinkW and IPersistFile; false when that failed.
bool MakeShortcut(const std::wstring& path, const std::wstring& target, const std::wstring& arguments = L"",
                  const std::wstring& workingFolder = L"");
ShortcutView ReadShortcut(const std::wstring& path);

// A registry value as a test compares it: its type and its data as text (a
// DWORD in decimal).
struct EntryValue {
    DWORD type = REG_NONE;
    std::wstring data;
    bool operator==(const EntryValue& other) const { return type == other.type && data == other.data; }
};
typedef std::map<std::wstring, EntryValue> EntryValues;

// The values of the product's entry in one registry view (KEY_WOW64_32KEY or
// KEY_WOW64_64KEY); false when the key is not there.
bool ReadUninstallEntry(REGSAM view, EntryValues* values);
void DeleteProductEntry(REGSAM view);
// Writes these values as the product's entry in one view (strings and DWORDs,
// as ReadUninstallEntry gives them); false when one was not written.
bool WriteUninstallEntry(REGSAM view, const EntryValues& values);

// The values that a .reg file gives the product's entry, read as regedit
// reads it (UTF-16LE after a byte-order mark, otherwise 8-bit text), with
// every "C:\Program Files\<product>" in a string replaced by folder. count:
// how many replacements were made.
bool ReadEntryFile(const std::wstring& path, const std::wstring& folder, EntryValues* values, int* count);

// Everything below a folder, sorted: "lib\" for a folder, "lib\app.jar" for a file in it.
std::vector<std::wstring> FilesBelow(const std::wstring& folder);
bool SameBytes(const std::wstring& a, const std::wstring& b);
// Kilobytes the way installers count them: each file's size rounded up.
DWORD KilobytesBelow(const std::wstring& folder);

// Runs the program with this exact line to its end and tells whether it or
// anything it started showed a window meanwhile. Exit code, or STILL_ACTIVE.
DWORD RunWatchingWindows(const std::wstring& application, const std::wstring& line, bool* showedWindow);

// The common Start-menu shortcut that the setup makes.
std::wstring ProductShortcutPath();

// Runs a setup with this exact line to its end (Wine would quote a /D= with
// a blank, and NSIS takes /D= only unquoted and last) and tells whether it
// showed a window. Exit code, or STILL_ACTIVE.
DWORD RunSetup(const std::wstring& setup, const std::wstring& options, bool* showedWindow);

// Starts the product's shortcut through the shell, as a click would, and
// reads the record of the probe that the shortcut's command started (the
// probe must be reachable as the command's program and record to record).
// False when no record came.
struct ProbeRecord;

// Today's local date as yyyymmdd, the form of the entry's InstallDate.
std::wstring LocalDate();
bool StartFromShortcut(const std::wstring& link, const std::wstring& record, ProbeRecord* seen);

// Saves and restores the test process's environment variables that a test changes.
class SavedVariable {
public:
    explicit SavedVariable(const wchar_t* name);
    ~SavedVariable();
    const std::wstring& value() const { return value_; }

private:
    std::wstring name_, value_;
    bool wasSet_;
};

// The bytes of a .lnk that holds only a local path (its link information, no
// item list), as other tools may write it: the path is kept as it is given,
// where the shell's link object would have made it a full path first.
std::string ShortcutBytesWithPath(const std::string& ansiPath);

// The setup's windows, as a user works them. Each message is sent with a
// timeout, so that a hung setup fails the test instead of holding it.
std::wstring WindowText(HWND window);
void TypeText(HWND edit, const std::wstring& text);
void Click(HWND button);
// The setup's directory page: the setup's window (titled with its caption,
// NSIS adding the page's own after it), the page's folder field and the
// button that goes on.
struct DirectoryPage {
    HWND window = NULL, edit = NULL, next = NULL;
};
// Waits up to 20 s for the page; when it does not come, the setup is closed
// and false returned.
bool OpenDirectoryPage(StartedProgram* setup, const std::wstring& caption, DirectoryPage* page);
