// starter: puts class path entries in front of "classpath" and starts a
// command line that inherits the changed environment. Does not wait, always
// ends with 0, and shows a box only when it cannot start the command.
#include <windows.h>

#include "launch.h"
#include "library.h"
#include "product.h"
#include "text_ids.h"

static const WCHAR kVariableName[] = L"classpath";

// A variable holds at most 32,767 units with its terminator; a tail is part of
// a command line of at most as many, so any command part fits its field.
static const DWORD kFieldCapacity = kLongestText;
static const DWORD kReasonCapacity = 1024;
// Room for any language's words around the inserts.
static const DWORD kFailureCapacity = 512 + kFieldCapacity + kReasonCapacity;

static_assert(sizeof(STARTUPINFOW) == 68, "the 32-bit start record");

typedef int(WINAPI* MessageBoxFunction)(HWND, LPCWSTR, LPCWSTR, UINT);
typedef int(WINAPI* LoadStringFunction)(HINSTANCE, UINT, LPWSTR, int);

// USER32 is loaded only to show a box: imported, it would be set up at every
// start, which under Wine doubles the time a start takes. Its LoadStringW
// picks the string table by Windows' resource language rules (the user's UI
// language, its neutral language, then English).
struct BoxCalls {
    MessageBoxFunction showBox;
    LoadStringFunction loadString;
};

static bool LoadBoxCalls(BoxCalls* calls)
{
    HMODULE user = LoadLibraryW(L"user32.dll");
    if (user == NULL)
        return false;
    calls->showBox = reinterpret_cast<MessageBoxFunction>(FindFunction(user, "MessageBoxW"));
    calls->loadString = reinterpret_cast<LoadStringFunction>(FindFunction(user, "LoadStringW"));
    return calls->showBox != NULL && calls->loadString != NULL;
}

// Given no room, LoadStringW points to the text in place, which is never cut,
// and gives its length: 0 when the table has no such text.
static TableText LoadTableText(const BoxCalls& calls, UINT id)
{
    const WCHAR* units = NULL;
    int length = calls.loadString(GetModuleHandleW(NULL), id, reinterpret_cast<WCHAR*>(&units), 0);
    TableText text = {units, static_cast<size_t>(length)};
    return text;
}

// The box of text number id, which may name the command and Windows' reason
// for the failure.
static void ShowFailure(UINT id, const WCHAR* command, const WCHAR* reason)
{
    BoxCalls calls;
    WCHAR text[kFailureCapacity];
    if (LoadBoxCalls(&calls) && ComposeStarterText(LoadTableText(calls, id), command, reason, text, kFailureCapacity))
        calls.showBox(NULL, text, kProductName, MB_OK | MB_ICONERROR);
}

// The system's reason for error. A reason with %1 names the program that
// could not start (FormatMessage fills it from the argument array); one with
// other inserts is shown without them, never with a literal %1.
static DWORD FormatReason(const WCHAR* command, DWORD error, WCHAR* reason)
{
    const DWORD ignoringInserts = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
    DWORD length = FormatMessageW(ignoringInserts, NULL, error, 0, reason, kReasonCapacity, NULL);
    if (length == 0 || length >= kReasonCapacity)
        return 0;
    ReasonInserts inserts = FindReasonInserts(reason);
    if (inserts == REASON_NAMES_THE_PROGRAM) {
        WCHAR program[kFieldCapacity];
        DWORD_PTR arguments[1] = {reinterpret_cast<DWORD_PTR>(program)};
        length = CopyProgramName(command, program, kFieldCapacity)
            ? FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ARGUMENT_ARRAY, NULL, error, 0, reason,
                             kReasonCapacity, reinterpret_cast<va_list*>(arguments))
            : 0;
        if (length > 0 && length < kReasonCapacity)
            return length;
        // A name too long for the field: the reason without it.
        length = FormatMessageW(ignoringInserts, NULL, error, 0, reason, kReasonCapacity, NULL);
        if (length == 0 || length >= kReasonCapacity)
            return 0;
        inserts = REASON_WITH_OTHER_INSERTS;
    }
    if (inserts == REASON_WITH_OTHER_INSERTS)
        RemoveReasonInserts(reason);
    return length;
}

static void ShowStartFailure(const WCHAR* command, DWORD error)
{
    WCHAR reason[kReasonCapacity];
    if (FormatReason(command, error, reason) == 0)
        reason[0] = 0;
    TrimReason(reason);
    UINT id = TEXT_START_FAILURE;
    // No text for the error: its number, which always fits the empty field.
    if (reason[0] == 0) {
        id = TEXT_START_FAILURE_NUMBER;
        AppendNumber(reason, kReasonCapacity, error);
    }
    ShowFailure(id, command, reason);
}

// The start may write into the command field, so a failure names the command
// as the launch argument holds it. The process's handles are never used; they
// close when the starter ends.
static void StartCommand(WCHAR* command, const WCHAR* asGiven)
{
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process;
    if (!CreateProcessW(NULL, command, NULL, NULL, FALSE, 0, NULL, NULL, &startup, &process))
        ShowStartFailure(asGiven, GetLastError());
}

// Wine's GetEnvironmentVariableW reports a value's length modulo 32,768, so
// a value too long for the field is measured in the environment block.
static bool PreviousValueFits(void)
{
    WCHAR* block = GetEnvironmentStringsW();
    if (block == NULL)
        return false;
    size_t length = 0;
    bool fits = !MeasureVariable(block, kVariableName, &length) || length < kFieldCapacity;
    FreeEnvironmentStringsW(block);
    return fits;
}

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR launchArgument, int)
{
    WCHAR entries[kFieldCapacity];
    WCHAR command[kFieldCapacity];
    WCHAR previous[kFieldCapacity];
    command[0] = 0;
    previous[0] = 0;

    SplitResult split = SplitLaunchArgument(launchArgument, entries, kFieldCapacity, command, kFieldCapacity);
    // Taken before the class path is composed in entries; used only once a "~" split the argument.
    const WCHAR* commandAsGiven = launchArgument + TextLength(entries) + 1;
    UINT refusal = 0;
    if (split == SPLIT_NO_SEPARATOR || (split == SPLIT_AT_SEPARATOR && !NamesAProgram(command)))
        refusal = TEXT_NO_PROGRAM;
    // Text that does not fit is never acted on: a cut class path would start
    // the right program wrongly. The size passed stays below 65,536: Wine keeps
    // it in 16 bits.
    else if (split == SPLIT_TOO_LONG || !PreviousValueFits()
             || GetEnvironmentVariableW(kVariableName, previous, kFieldCapacity) >= kFieldCapacity
             || !ComposeClassPath(entries, kFieldCapacity, previous))
        refusal = TEXT_CLASS_PATH_TOO_LONG;
    if (refusal != 0) {
        ShowFailure(refusal, L"", L"");
        return 0;
    }

    SetEnvironmentVariableW(kVariableName, entries);
    StartCommand(command, commandAsGiven);
    return 0;
}
