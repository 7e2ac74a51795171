/*
 * Drives a product's setup, its shortcuts and its uninstall entry from outside for the tests, and
 * reads back what they left on the machine. Registry values take one textual form, with numbers in
 * decimal, whether they come from the registry or from a .reg file, so that the two maps can be
 * compared directly. Programs run through the harness's job, which lets a run be watched for
 * windows and waited on until its children have gone. A start through a shortcut has no such job:
 * it is followed through the record that the started probe writes. Windows of other processes are
 * reached with messages under a time limit, so that a hung one cannot hang the test.
 */
#include "product_life.h"
#include "product.h"
#include "remover_texts.h"

#include "box_check.h"
#include "probe_record.h"

#include <gtest/gtest.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <algorithm>

std::wstring ShellFolder(int id)
{
    // The create flag has the shell make a folder that does not exist yet, so a caller can write
    // into it at once. Any result but S_OK gives an empty string.
    wchar_t path[MAX_PATH] = {};
    if (SHGetFolderPathW(NULL, id | CSIDL_FLAG_CREATE, NULL, SHGFP_TYPE_CURRENT, path) != S_OK)
        return std::wstring();
    return path;
}

namespace {

// Holds COM for the calling thread during one function. CoInitialize also succeeds with S_FALSE
// where the thread had COM already, and that call needs its CoUninitialize too; only a failed one
// must not be paired. Interfaces have to be released before this object goes out of scope.
struct ComSession {
    bool ready;
    ComSession()
        : ready(SUCCEEDED(CoInitialize(NULL)))
    {
    }
    ~ComSession()
    {
        if (ready)
            CoUninitialize();
    }
};

// Needs COM initialised on the calling thread. The caller owns the reference and must release it;
// NULL when the object could not be made.
IShellLinkW* NewShellLink()
{
    IShellLinkW* link = NULL;
    if (CoCreateInstance(CLSID_ShellLink, NULL, CLSCTX_INPROC_SERVER, IID_IShellLinkW, reinterpret_cast<void**>(&link))
        != S_OK)
        return NULL;
    return link;
}

}  // namespace

bool MakeShortcut(const std::wstring& path, const std::wstring& target, const std::wstring& arguments,
                  const std::wstring& workingFolder)
{
    ComSession com;
    IShellLinkW* link = NewShellLink();
    if (link == NULL)
        return false;
    bool saved = false;
    IPersistFile* file = NULL;
    // The file interface is asked for last, so a setter that fails leaves no second reference
    // behind, and the Release inside the block is enough.
    if (link->SetPath(target.c_str()) == S_OK && link->SetArguments(arguments.c_str()) == S_OK
        && link->SetWorkingDirectory(workingFolder.c_str()) == S_OK
        && link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)) == S_OK) {
        saved = file->Save(path.c_str(), TRUE) == S_OK;
        file->Release();
    }
    link->Release();
    return saved && PathExists(path);
}

// The view's read flag stays false unless the file loads and gives a path. GetPath answers S_FALSE
// for a link without one, so such a link counts as not read.
ShortcutView ReadShortcut(const std::wstring& path)
{
    ComSession com;
    ShortcutView view;
    IShellLinkW* link = NewShellLink();
    if (link == NULL)
        return view;
    IPersistFile* file = NULL;
    if (link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)) == S_OK) {
        std::vector<wchar_t> text(32768, 0);
        // The raw path keeps environment variables as the link stores them, unexpanded.
        if (file->Load(path.c_str(), STGM_READ) == S_OK
            && link->GetPath(text.data(), 32768, NULL, SLGP_RAWPATH) == S_OK) {
            view.read = true;
            view.target = text.data();
            // Cleared before each further call, so that a call that fails leaves an empty field
            // and not the previous field's text.
            text.assign(32768, 0);
            link->GetArguments(text.data(), 32768);
            view.arguments = text.data();
            text.assign(32768, 0);
            link->GetWorkingDirectory(text.data(), 32768);
            view.workingFolder = text.data();
            text.assign(32768, 0);
            link->GetIconLocation(text.data(), 32768, &view.iconIndex);
            view.iconPath = text.data();
        }
        file->Release();
    }
    link->Release();
    return view;
}

// view picks the 32-bit or 64-bit side of the registry and is added to the access rights. A key
// without values still gives true, with an empty map; false means that the key did not open, and
// then values is left as it was.
bool ReadUninstallEntry(REGSAM view, EntryValues* values)
{
    HKEY key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kUninstallEntryKey, 0, KEY_READ | view, &key) != ERROR_SUCCESS)
        return false;
    values->clear();
    for (DWORD index = 0;; ++index) {
        wchar_t name[256];
        // Both lengths are changed by each call, so they are set afresh for every value.
        DWORD nameLength = 256, type = 0;
        BYTE data[65536];
        // Two bytes stay free for a terminating zero: the registry may hold a string that was
        // stored without one.
        DWORD size = sizeof data - 2;
        if (RegEnumValueW(key, index, name, &nameLength, NULL, &type, data, &size) != ERROR_SUCCESS)
            break;
        EntryValue value;
        value.type = type;
        if (type == REG_DWORD && size == 4) {
            // Decimal text: a stored 0x10 becomes "16".
            value.data = std::to_wstring(*reinterpret_cast<DWORD*>(data));
        } else {
            data[size] = data[size + 1] = 0;
            value.data = reinterpret_cast<wchar_t*>(data);
        }
        (*values)[std::wstring(name, nameLength)] = value;
    }
    RegCloseKey(key);
    return true;
}

void DeleteProductEntry(REGSAM view)
{
    HKEY uninstall;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall", 0,
                      KEY_ALL_ACCESS | view, &uninstall)
        != ERROR_SUCCESS)
        return;
    // Deletes the product's key itself with all below it, which is why its parent is opened. A key
    // that is not there is no failure.
    RegDeleteTreeW(uninstall, kProductName);
    RegCloseKey(uninstall);
}

// Adds to the key or overwrites in it; values already there under other names stay.
bool WriteUninstallEntry(REGSAM view, const EntryValues& values)
{
    HKEY key;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kUninstallEntryKey, 0, NULL, 0, KEY_ALL_ACCESS | view, NULL, &key, NULL)
        != ERROR_SUCCESS)
        return false;
    bool written = true;
    for (const auto& value : values) {
        // The inverse of ReadUninstallEntry's decimal text. It is worked out for each value but
        // used for REG_DWORD alone.
        DWORD number = static_cast<DWORD>(wcstoul(value.second.data.c_str(), NULL, 10));
        const BYTE* data = value.second.type == REG_DWORD ? reinterpret_cast<const BYTE*>(&number)
                                                          : reinterpret_cast<const BYTE*>(value.second.data.c_str());
        // A string's size is in bytes and includes its terminating zero: "ab" takes 6.
        DWORD size = value.second.type == REG_DWORD
            ? sizeof number
            : static_cast<DWORD>((value.second.data.size() + 1) * sizeof(wchar_t));
        // The call stands before the &&, so the remaining values are still written after one has
        // failed.
        written =
            RegSetValueExW(key, value.first.c_str(), 0, value.second.type, data, size) == ERROR_SUCCESS && written;
    }
    RegCloseKey(key);
    return written;
}

namespace {

// Text without a UTF-16LE mark is taken as UTF-8. The first conversion only measures, the second
// fills the string.
std::wstring DecodeRegFile(const std::string& bytes)
{
    std::wstring text;
    if (DecodeUtf16Le(bytes, &text))
        return text;
    int length = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), NULL, 0);
    text.assign(static_cast<size_t>(length), 0);
    MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), &text[0], length);
    return text;
}

// A quoted .reg string from at (just after its opening quote): "\\" and "\"" unescaped.
bool ReadQuoted(const std::wstring& line, size_t* at, std::wstring* text)
{
    text->clear();
    for (; *at < line.size(); ++*at) {
        wchar_t unit = line[*at];
        if (unit == L'"') {
            ++*at;
            return true;
        }
        // A backslash makes the next unit literal, so an escaped quote does not end the string.
        if (unit == L'\\' && *at + 1 < line.size())
            unit = line[++*at];
        text->push_back(unit);
    }
    // The line ended before a closing quote. On success at is left just past that quote.
    return false;
}

}  // namespace

// Gives the entry as an import would leave it, with folder in the placeholder's place; count adds
// up the places over all strings. False for an unreadable file, for a line of the entry that does
// not parse and for an entry without values.
bool ReadEntryFile(const std::wstring& path, const std::wstring& folder, EntryValues* values, int* count)
{
    std::string bytes;
    if (!ReadTextFile(path, &bytes))
        return false;
    std::wstring text = DecodeRegFile(bytes);
    const std::wstring placeholder = L"C:\\Program Files\\" PRODUCT_NAME;
    values->clear();
    *count = 0;
    bool inEntry = false;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(L'\n', start);
        std::wstring line = text.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
        start = end == std::wstring::npos ? text.size() : end + 1;
        if (!line.empty() && line.back() == L'\r')
            line.pop_back();
        if (!line.empty() && line[0] == L'[') {
            // Only the end of the section's name is compared, whatever key stands before it. The
            // 10 units are a backslash, a product name of eight units and the closing bracket; a
            // name of another length would never match here.
            inEntry = line.size() > 10 && line.compare(line.size() - 10, 10, L"\\" PRODUCT_NAME "]") == 0;
            continue;
        }
        // Blank lines, comments and a default value (a line starting with @) are passed over.
        if (!inEntry || line.empty() || line[0] != L'"')
            continue;
        size_t at = 1;
        std::wstring name, data;
        if (!ReadQuoted(line, &at, &name) || at >= line.size() || line[at] != L'=')
            return false;
        ++at;
        EntryValue value;
        if (line.compare(at, 6, L"dword:") == 0) {
            value.type = REG_DWORD;
            // The file has the number in hexadecimal and the map in decimal: dword:00000010 gives
            // "16".
            value.data = std::to_wstring(std::stoul(line.substr(at + 6), NULL, 16));
        } else if (at < line.size() && line[at] == L'"') {
            ++at;
            if (!ReadQuoted(line, &at, &data))
                return false;
            // The text is unescaped by now, so folder is given with single backslashes. The search
            // goes on behind the inserted folder, so a folder that itself contains the placeholder
            // is not replaced again.
            for (size_t found = data.find(placeholder); found != std::wstring::npos;
                 found = data.find(placeholder, found + folder.size())) {
                data.replace(found, placeholder.size(), folder);
                ++*count;
            }
            value.type = REG_SZ;
            value.data = data;
        } else {
            // Other kinds of data, such as hex:, are refused, so that no value is dropped
            // unnoticed.
            return false;
        }
        (*values)[name] = value;
    }
    return !values->empty();
}

// Paths are relative to folder, and a folder's own entry ends in a backslash: a file b.txt in a
// gives "a\" and "a\b.txt". So empty folders show too, and two trees can be compared as lists. A
// folder that cannot be listed gives an empty list.
std::vector<std::wstring> FilesBelow(const std::wstring& folder)
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileW(LongPath(folder + L"\\*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        std::wstring name = entry.cFileName;
        if (name == L"." || name == L"..")
            continue;
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            names.push_back(name + L"\\");
            for (const std::wstring& below : FilesBelow(folder + L"\\" + name))
                names.push_back(name + L"\\" + below);
        } else {
            names.push_back(name);
        }
    } while (FindNextFileW(search, &entry));
    FindClose(search);
    // The file system's order is not fixed, so the list is sorted by code unit.
    std::sort(names.begin(), names.end());
    return names;
}

// False as well when either file cannot be read: two missing files are not the same.
bool SameBytes(const std::wstring& a, const std::wstring& b)
{
    std::string first, second;
    return ReadTextFile(a, &first) && ReadTextFile(b, &second) && first == second;
}

DWORD KilobytesBelow(const std::wstring& folder)
{
    DWORD kilobytes = 0;
    for (const std::wstring& name : FilesBelow(folder)) {
        WIN32_FILE_ATTRIBUTE_DATA data;
        if (name.back() != L'\\'
            && GetFileAttributesExW(LongPath(folder + L"\\" + name).c_str(), GetFileExInfoStandard, &data))
            kilobytes += (data.nFileSizeLow + 1023) / 1024;
    }
    return kilobytes;
}

DWORD RunWatchingWindows(const std::wstring& application, const std::wstring& line, bool* showedWindow)
{
    *showedWindow = false;
    StartedProgram program = StartProgram(application, line);
    EXPECT_TRUE(program.started) << "error " << program.error;
    if (!program.started)
        return STILL_ACTIVE;
    // Windows are sampled at each look, so one that comes and goes between two looks is not
    // noticed.
    WaitUntil(60000, [&] {
        // Whether it ended is read before the windows are, so one look always follows the end and
        // still finds a window of a child that outlived the program.
        bool ended = WaitForSingleObject(program.process.hProcess, 0) == WAIT_OBJECT_0;
        *showedWindow = *showedWindow || !VisibleWindowsOf(program).empty();
        return ended;
    });
    // The waiting is over, so this only fetches the code: STILL_ACTIVE when the 60 s ran out.
    DWORD code = WaitForExit(program, 0);
    EXPECT_TRUE(WaitForJobToEmpty(program, 20000));
    CloseProgram(&program);
    return code;
}

std::wstring ProductShortcutPath()
{
    return ShellFolder(CSIDL_COMMON_PROGRAMS) + L"\\" PRODUCT_NAME ".lnk";
}

std::wstring LocalDate()
{
    // Local time, not UTC: the two can differ by a day. Month and day are padded with zeros to
    // give eight digits.
    SYSTEMTIME now;
    GetLocalTime(&now);
    wchar_t date[16];
    swprintf(date, 16, L"%04u%02u%02u", now.wYear, now.wMonth, now.wDay);
    return date;
}

DWORD RunSetup(const std::wstring& setup, const std::wstring& options, bool* showedWindow)
{
    // The path is quoted as the first argument; options go in as they are, so the caller quotes
    // what needs it.
    return RunWatchingWindows(setup, L"\"" + setup + L"\" " + options, showedWindow);
}

// The shortcut must lead to the probe, with record as its record path. A record left there by an
// earlier start would satisfy the wait at once, so the path has to be free beforehand.
bool StartFromShortcut(const std::wstring& link, const std::wstring& record, ProbeRecord* seen)
{
    SHELLEXECUTEINFOW start = {};
    start.cbSize = sizeof start;
    // The call returns only when the shell has finished starting the link, and an error comes back
    // here instead of in a dialog that would wait for a user.
    start.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    start.lpFile = link.c_str();
    start.nShow = SW_SHOWNORMAL;
    if (!ShellExecuteExW(&start)) {
        ADD_FAILURE() << "the shell did not start the shortcut: error " << GetLastError() << ", result "
                      << reinterpret_cast<INT_PTR>(start.hInstApp);
        return false;
    }
    // The probe renames its record into place whole. The wait is on a record
    // that opens and parses, not on its name alone: once, in a loaded full
    // run, the name was there and the read that followed gave nothing.
    std::string bytes;
    DWORD openError = ERROR_SUCCESS;
    bool written = false;
    bool parsed = WaitUntil(
        20000,
        [&] {
            if (!PathExists(record))
                return false;
            written = true;
            if (!ReadTextFile(record, &bytes)) {
                // Kept at once, before another call can change it.
                openError = GetLastError();
                return false;
            }
            return ParseProbeRecord(bytes, seen);
        },
        20);
    if (!parsed) {
        if (written)
            ADD_FAILURE() << "the started program's record does not read in 20 s: \"" << bytes << "\", open error "
                          << openError;
        else
            ADD_FAILURE() << "no record from the started program in 20 s";
        // A starter that could not start its command waits on its box: closed
        // here, so that nothing of the failed start outlives the test. Only the
        // boxes of the shortcut's own starter: other tests' starters run meanwhile.
        const std::wstring starter = ReadShortcut(link).target;
        for (HWND box = NULL; (box = FindWindowExW(NULL, box, L"#32770", kProductName)) != NULL;) {
            DWORD owner = 0;
            GetWindowThreadProcessId(box, &owner);
            HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, owner);
            wchar_t image[MAX_PATH] = {};
            DWORD size = MAX_PATH;
            // The image path tells whose box it is, compared without regard to case.
            bool ours = process != NULL && QueryFullProcessImageNameW(process, 0, image, &size)
                && lstrcmpiW(image, starter.c_str()) == 0;
            if (process != NULL)
                CloseHandle(process);
            if (ours)
                SendMessageTimeoutW(box, WM_COMMAND, IDOK, 0, SMTO_ABORTIFHUNG, 5000, NULL);
        }
        return false;
    }
    // The probe writes its record before it ends, so its end is awaited as well. NULL means that
    // it could not be opened, as when it has gone already.
    HANDLE started = OpenProcess(SYNCHRONIZE, FALSE, seen->processId);
    if (started != NULL) {
        WaitForSingleObject(started, 20000);
        CloseHandle(started);
    }
    return true;
}

SavedVariable::SavedVariable(const wchar_t* name)
    : name_(name)
{
    std::vector<wchar_t> value(32768, 0);
    // An empty variable and a missing one both give length 0, and only the last error tells them
    // apart, so an old error must be cleared first.
    SetLastError(0);
    DWORD length = GetEnvironmentVariableW(name, value.data(), 32768);
    wasSet_ = length > 0 || GetLastError() != ERROR_ENVVAR_NOT_FOUND;
    value_.assign(value.data(), length < 32768 ? length : 0);
}

SavedVariable::~SavedVariable()
{
    // NULL removes the variable, which is not the same as setting it to an empty text.
    SetEnvironmentVariableW(name_.c_str(), wasSet_ ? value_.c_str() : NULL);
}

namespace {

// Four bytes, lowest first: 0x4C becomes 4C 00 00 00.
void PutWord(std::string* bytes, DWORD value)
{
    for (int i = 0; i < 4; ++i)
        bytes->push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

}  // namespace

// A shortcut file whose target is held only as an ANSI path, built by hand byte by byte. The order
// and width of each field are the format's, and the offsets must be kept in step with what is
// appended.
std::string ShortcutBytesWithPath(const std::string& ansiPath)
{
    // The header: its size, the link class, HasLinkInfo, then times, sizes,
    // icon, show command (normal) and hot key, all zero but the show command.
    std::string bytes;
    PutWord(&bytes, 0x4C);
    const unsigned char linkClass[16] = {0x01, 0x14, 0x02, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};
    bytes.append(reinterpret_cast<const char*>(linkClass), 16);
    PutWord(&bytes, 0x02);
    // These 36 bytes and the 12 after the show command bring the header to its stated size: 4 + 16
    // + 4 + 36 + 4 + 12 = 76, or 0x4C.
    bytes.append(4 + 24 + 4 + 4, '\0');
    PutWord(&bytes, 1);
    bytes.append(2 + 2 + 4 + 4, '\0');
    // The link information: a volume (a fixed drive without a label), the local path, an empty suffix.
    const DWORD headerSize = 0x1C, volumeSize = 0x11;
    // Offsets count from the start of the link information. For a path of 4 bytes: path at 28 + 17
    // = 45, suffix at 45 + 4 + 1 = 50, total size 51 with the suffix's zero byte.
    const DWORD pathOffset = headerSize + volumeSize;
    const DWORD suffixOffset = pathOffset + static_cast<DWORD>(ansiPath.size()) + 1;
    PutWord(&bytes, suffixOffset + 1);
    PutWord(&bytes, headerSize);
    PutWord(&bytes, 1);
    PutWord(&bytes, headerSize);
    PutWord(&bytes, pathOffset);
    PutWord(&bytes, 0);
    PutWord(&bytes, suffixOffset);
    // Four words and the empty label's zero byte make 16 + 1 = 0x11; the label's offset 0x10
    // points at that byte.
    PutWord(&bytes, volumeSize);
    PutWord(&bytes, 3);
    PutWord(&bytes, 0);
    PutWord(&bytes, 0x10);
    bytes.push_back('\0');
    bytes.append(ansiPath).push_back('\0');
    bytes.push_back('\0');
    PutWord(&bytes, 0);  // no extra data
    return bytes;
}

// GetWindowTextW does not fetch a control's text from another process, but a WM_GETTEXT message
// does. Text past 1,023 units is cut; a window that does not answer in 5 s gives an empty string.
std::wstring WindowText(HWND window)
{
    wchar_t text[1024] = {};
    DWORD_PTR copied = 0;
    SendMessageTimeoutW(window, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 5000, &copied);
    return text;
}

// Replaces the field's whole text in one message; no keystrokes are made.
void TypeText(HWND edit, const std::wstring& text)
{
    DWORD_PTR result = 0;
    SendMessageTimeoutW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()), SMTO_ABORTIFHUNG, 5000, &result);
}

void Click(HWND button)
{
    // Posted, not sent: a sent click would not return while its handler shows a modal box. The
    // caller has to wait for the effect.
    PostMessageW(button, BM_CLICK, 0, 0);
}

namespace {

// The setup's first window: a visible dialog of its process titled with the caption.
HWND FindSetupWindow(const StartedProgram& setup, const std::wstring& caption)
{
    HWND window = NULL;
    while ((window = FindWindowExW(NULL, window, L"#32770", NULL)) != NULL) {
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        // Only the started process itself counts, not its children, and the title need only begin
        // with the caption.
        if (owner == setup.process.dwProcessId && IsWindowVisible(window)
            && WindowText(window).compare(0, caption.size(), caption) == 0)
            return window;
    }
    return NULL;
}

}  // namespace

// On success the setup keeps running and the caller still has to close it. On failure it is closed
// here, so the caller must not go on with it.
bool OpenDirectoryPage(StartedProgram* setup, const std::wstring& caption, DirectoryPage* page)
{
    WaitUntil(
        20000, [&] { return (page->window = FindSetupWindow(*setup, caption)) != NULL; }, 20);
    // The page is a dialog inside the setup's window and holds the folder field, while the button
    // belongs to the outer window.
    HWND dialog = page->window ? FindWindowExW(page->window, NULL, L"#32770", NULL) : NULL;
    page->edit = dialog ? GetDlgItem(dialog, 1019) : NULL;  // the directory page's folder field
    page->next = page->window ? GetDlgItem(page->window, IDOK) : NULL;
    if (page->edit != NULL && page->next != NULL)
        return true;
    CloseProgram(setup);
    return false;
}
