// The setup's own NSIS plugin: the two things NSIS cannot do itself.
//   ReadCommandLine  pushes the folder /D= names (from the whole line: NSIS cuts
//                 " /D=..." from $CMDLINE and drops a folder it cannot use for the
//                 default, silently), "1" when /D= was given, "1" for /ALLOWDOWNGRADE,
//                 "1" for /S or /s, "1" when the line holds anything else.
//   CompareVersions  pops two dotted versions; pushes -1, 0 or 1.
//   Today         pushes the local date as yyyymmdd.
//   CheckFolder   pops the folder picked, "1" when the class path entries name the
//                 install folder (else "0") and the length of the longest path the setup
//                 writes below it; pushes the product's own folder, then the key of
//                 the reason it cannot be used ("" when it can): setup_folder.h's rule.
//   MakeShortcut  pops link, target, arguments, working folder, icon; makes the
//                 shortcut with every step checked, reads it back and pushes "" when
//                 it holds exactly what was asked, otherwise the reason's key
//                 (setup_shortcut.h). The script shows a key's text in the user's language.
//   OneSetup      pushes "1" when another setup runs on this machine, else "0".
//   Record        pops an action (held, aside, back, undo, drop, tidy), a record, a folder
//                 and a backup folder; acts on the record's files (setup_files.h) and
//                 pushes the path it stopped at ("" if none), then done, none or stopped.
//   UniversalName pops a folder; pushes its UNC form when it lies on a mapped
//                 network drive, else the folder as it came.
// Built by build-setup.sh with the MinGW compiler, without the C runtime.
#include <windows.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <winnetwk.h>

#include "product.h"
#include "setup_files.h"
#include "setup_folder.h"
#include "setup_line.h"
#include "setup_shortcut.h"

// NSIS's stack entry and the plugin call's arguments (NSIS's pluginapi.h).
struct StackEntry {
    StackEntry* next;
    WCHAR text[1];
};

struct ExtraParameters;

static const int kReadCapacity = 1024;

// Copies at most capacity - 1 units; false when text did not fit whole.
static bool Copy(WCHAR* field, int capacity, const WCHAR* text)
{
    int i = 0;
    for (; i < capacity - 1 && text[i] != 0; ++i)
        field[i] = text[i];
    field[i] = 0;
    return text[i] == 0;
}

// An empty stack leaves field empty: a caller that reads it regardless (as
// CheckFolder reads the longest file's digits) reads no unwritten units.
static bool Pop(StackEntry** top, WCHAR* field, int capacity)
{
    StackEntry* entry = *top;
    field[0] = 0;
    if (entry == NULL)
        return false;
    bool whole = Copy(field, capacity, entry->text);
    *top = entry->next;
    GlobalFree(entry);
    return whole;
}

static void Push(StackEntry** top, int stringSize, const WCHAR* text)
{
    StackEntry* entry = static_cast<StackEntry*>(
        GlobalAlloc(GPTR, sizeof(StackEntry) + static_cast<SIZE_T>(stringSize) * sizeof(WCHAR)));
    if (entry == NULL)
        return;
    Copy(entry->text, stringSize, text);
    entry->next = *top;
    *top = entry;
}

static const WCHAR* Flag(bool set)
{
    return set ? L"1" : L"0";
}

extern "C" __declspec(dllexport) void ReadCommandLine(HWND, int stringSize, WCHAR*, StackEntry** top, ExtraParameters*)
{
    SetupLine line = ReadSetupLine(GetCommandLineW());
    // A folder NSIS cannot hold whole is cut to 1,023 units here, which the
    // folder check refuses as too long.
    Push(top, stringSize, line.folderGiven ? line.folder : L"");
    Push(top, stringSize, Flag(line.folderGiven));
    Push(top, stringSize, Flag(line.allowDowngrade));
    Push(top, stringSize, Flag(line.silent));
    Push(top, stringSize, Flag(line.invalid));
}

extern "C" __declspec(dllexport) void CompareVersions(HWND, int stringSize, WCHAR*, StackEntry** top, ExtraParameters*)
{
    WCHAR first[kReadCapacity], second[kReadCapacity];
    bool whole = Pop(top, first, kReadCapacity);
    whole = Pop(top, second, kReadCapacity) && whole;
    int order = whole ? CompareVersions(first, second) : 0;
    Push(top, stringSize, order < 0 ? L"-1" : order > 0 ? L"1" : L"0");
}

extern "C" __declspec(dllexport) void Today(HWND, int stringSize, WCHAR*, StackEntry** top, ExtraParameters*)
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    WCHAR date[9];
    unsigned parts[3] = {now.wYear, now.wMonth, now.wDay};
    int digits[3] = {4, 2, 2}, at = 0;
    for (int part = 0; part < 3; ++part) {
        for (int digit = digits[part] - 1; digit >= 0; --digit) {
            unsigned value = parts[part];
            for (int i = 0; i < digit; ++i)
                value /= 10;
            date[at++] = static_cast<WCHAR>(L'0' + value % 10);
        }
    }
    date[at] = 0;
    Push(top, stringSize, date);
}

extern "C" __declspec(dllexport) void CheckFolder(HWND, int stringSize, WCHAR*, StackEntry** top, ExtraParameters*)
{
    WCHAR picked[kReadCapacity], holds[4], longest[8], folder[kInstallFolderCapacity];
    bool whole = Pop(top, picked, kReadCapacity);
    whole = Pop(top, holds, 4) && whole;
    whole = Pop(top, longest, 8) && whole;
    size_t longestFile = 0;
    for (const WCHAR* digit = longest; *digit >= L'0' && *digit <= L'9'; ++digit)
        longestFile = longestFile * 10 + static_cast<size_t>(*digit - L'0');
    FolderVerdict verdict = whole
        ? MakeInstallFolder(picked, SameText(holds, L"1"), longestFile, folder, kInstallFolderCapacity)
        : FOLDER_TOO_LONG;
    Push(top, stringSize, verdict == FOLDER_USABLE ? folder : L"");
    Push(top, stringSize, FolderVerdictKey(verdict));
}

// What a shortcut holds, as the shell reads it from the file.
static ShortcutReason ReadBack(const WCHAR* link, const ShortcutFields& asked)
{
    IShellLinkW* shell = NULL;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, NULL, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&shell))))
        return SHORTCUT_NOT_READ_BACK;
    ShortcutReason reason = SHORTCUT_AS_ASKED;
    IPersistFile* file = NULL;
    WCHAR target[kReadCapacity], arguments[kReadCapacity], folder[kReadCapacity];
    if (FAILED(shell->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))))
        reason = SHORTCUT_NOT_READ_BACK;
    else if (FAILED(file->Load(link, STGM_READ)))
        reason = SHORTCUT_NOT_LOADED;
    else if (FAILED(shell->GetPath(target, kReadCapacity, NULL, SLGP_RAWPATH))
             || FAILED(shell->GetArguments(arguments, kReadCapacity))
             || FAILED(shell->GetWorkingDirectory(folder, kReadCapacity)))
        reason = SHORTCUT_NOT_READ_BACK;
    else
        reason = ShortcutDifference(asked, ShortcutFields{target, arguments, folder});
    if (file != NULL)
        file->Release();
    shell->Release();
    return reason;
}

static ShortcutReason WriteShortcut(const WCHAR* link, const WCHAR* target, const WCHAR* arguments, const WCHAR* folder,
                                    const WCHAR* icon)
{
    IShellLinkW* shell = NULL;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, NULL, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&shell))))
        return SHORTCUT_NO_LINK_OBJECT;
    ShortcutReason reason = SHORTCUT_AS_ASKED;
    IPersistFile* file = NULL;
    if (FAILED(shell->SetPath(target)))
        reason = SHORTCUT_PROGRAM_NOT_SET;
    else if (FAILED(shell->SetArguments(arguments)))
        reason = SHORTCUT_ARGUMENT_NOT_SET;
    else if (FAILED(shell->SetWorkingDirectory(folder)))
        reason = SHORTCUT_WORKING_FOLDER_NOT_SET;
    else if (FAILED(shell->SetIconLocation(icon, 0)))
        reason = SHORTCUT_ICON_NOT_SET;
    else if (FAILED(shell->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))))
        reason = SHORTCUT_NOT_SAVED;
    else if (FAILED(file->Save(link, TRUE)))
        reason = SHORTCUT_NOT_SAVED;
    if (file != NULL)
        file->Release();
    shell->Release();
    return reason != SHORTCUT_AS_ASKED ? reason : ReadBack(link, ShortcutFields{target, arguments, folder});
}

extern "C" __declspec(dllexport) void MakeShortcut(HWND, int stringSize, WCHAR*, StackEntry** top, ExtraParameters*)
{
    WCHAR link[kReadCapacity], target[kReadCapacity], arguments[kReadCapacity], folder[kReadCapacity],
        icon[kReadCapacity];
    bool whole = Pop(top, link, kReadCapacity);
    whole = Pop(top, target, kReadCapacity) && whole;
    whole = Pop(top, arguments, kReadCapacity) && whole;
    whole = Pop(top, folder, kReadCapacity) && whole;
    whole = Pop(top, icon, kReadCapacity) && whole;
    if (!whole) {
        Push(top, stringSize, ShortcutReasonKey(SHORTCUT_TEXTS_CUT));
        return;
    }
    // NSIS has initialised COM on this thread; a second initialisation is harmless.
    HRESULT com = CoInitialize(NULL);
    ShortcutReason reason = WriteShortcut(link, target, arguments, folder, icon);
    if (SUCCEEDED(com))
        CoUninitialize();
    Push(top, stringSize, ShortcutReasonKey(reason));
}

// The name every setup of the product opens, in the namespace all sessions share.
static const WCHAR kOneSetupName[] = L"Global\\" PRODUCT_NAME ".Setup";

extern "C" __declspec(dllexport) void OneSetup(HWND, int stringSize, WCHAR*, StackEntry** top, ExtraParameters*)
{
    // Left open until the setup ends: the name lives while a handle holds it.
    // A name that cannot be made or opened counts as another setup's (one
    // made by another account), never as free.
    HANDLE mutex = CreateMutexW(NULL, FALSE, kOneSetupName);
    Push(top, stringSize, Flag(mutex == NULL || GetLastError() == ERROR_ALREADY_EXISTS));
}

extern "C" __declspec(dllexport) void Record(HWND, int stringSize, WCHAR*, StackEntry** top, ExtraParameters*)
{
    static const WCHAR* const kActions[] = {L"held", L"aside", L"back", L"undo", L"drop", L"tidy"};
    WCHAR action[8], record[kReadCapacity], folder[kReadCapacity], backup[kReadCapacity], failedAt[MAX_PATH];
    bool whole = Pop(top, action, 8);
    whole = Pop(top, record, kReadCapacity) && whole;
    whole = Pop(top, folder, kReadCapacity) && whole;
    whole = Pop(top, backup, kReadCapacity) && whole;
    RecordVerdict verdict = RECORD_NOT_READ;
    failedAt[0] = 0;
    for (int i = 0; whole && i < 6; ++i) {
        if (SameText(action, kActions[i]))
            verdict = ActOnRecord(static_cast<RecordAction>(i), record, folder, backup, failedAt, MAX_PATH);
    }
    Push(top, stringSize, failedAt);
    Push(top, stringSize, verdict == RECORD_DONE ? L"done" : verdict == RECORD_NOT_READ ? L"none" : L"stopped");
}

extern "C" __declspec(dllexport) void UniversalName(HWND, int stringSize, WCHAR*, StackEntry** top, ExtraParameters*)
{
    WCHAR folder[kReadCapacity];
    // UNIVERSAL_NAME_INFOW: a pointer, then the text it points to.
    union {
        UNIVERSAL_NAME_INFOW info;
        BYTE bytes[sizeof(UNIVERSAL_NAME_INFOW) + kReadCapacity * sizeof(WCHAR)];
    } name;
    DWORD size = sizeof name;
    bool whole = Pop(top, folder, kReadCapacity);
    bool universal = whole && WNetGetUniversalNameW(folder, UNIVERSAL_NAME_INFO_LEVEL, &name, &size) == NO_ERROR
        && name.info.lpUniversalName != NULL;
    Push(top, stringSize, universal ? name.info.lpUniversalName : folder);
}

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID)
{
    return TRUE;
}
