// Keeps Wine's desktop open for the whole life of the prefix's server, so
// that no test starts it. Wine starts its desktop (explorer.exe /desktop) from
// the first process that needs a window, with that process's standard handles:
// a test's output pipe, which ctest then waits on until the desktop idles. And
// the server closes the desktop one second after its last user other than
// explorer goes, so the next test would start it again. Run by the prefix's
// set-up (cmake/wine-prefix ensure) with every handle on /dev/null:
//   desktop_keeper.exe        starts the keeper below and waits until the
//                             desktop is there; exit code 0 when it is
//   desktop_keeper.exe /keep  the keeper: brings the desktop up, then stays a
//                             user of it until the server ends it
#include <windows.h>

#include <cwchar>

#include "product.h"

static const wchar_t kKeeperMutex[] = L"Local\\" PRODUCT_NAME "DesktopKeeper";
static const wchar_t kReadyEvent[] = L"Local\\" PRODUCT_NAME "DesktopKept";
static const DWORD kDesktopTimeoutMs = 60000;

static int Keep(void)
{
    // One keeper a server: another one already holds this desktop.
    HANDLE keeper = CreateMutexW(NULL, TRUE, kKeeperMutex);
    if (keeper == NULL || GetLastError() == ERROR_ALREADY_EXISTS)
        return 0;
    HANDLE ready = CreateEventW(NULL, TRUE, FALSE, kReadyEvent);
    if (ready == NULL)
        return 1;
    // Wine starts the desktop here if it is not there yet, and waits for it.
    if (GetDesktopWindow() == NULL)
        return 1;
    SetEvent(ready);
    Sleep(INFINITE);
    return 0;
}

static int StartKeeper(void)
{
    wchar_t self[MAX_PATH];
    DWORD length = GetModuleFileNameW(NULL, self, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return 1;
    wchar_t commandLine[MAX_PATH + 16];
    if (swprintf(commandLine, MAX_PATH + 16, L"\"%ls\" /keep", self) < 0)
        return 1;
    HANDLE ready = CreateEventW(NULL, TRUE, FALSE, kReadyEvent);
    if (ready == NULL)
        return 1;
    if (GetLastError() == ERROR_ALREADY_EXISTS && WaitForSingleObject(ready, 0) == WAIT_OBJECT_0)
        return 0;
    // Not inheriting this process's handles; its standard ones are /dev/null too.
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(self, commandLine, NULL, NULL, FALSE, 0, NULL, NULL, &startup, &process))
        return 1;
    HANDLE waited[] = {ready, process.hProcess};
    DWORD woken = WaitForMultipleObjects(2, waited, FALSE, kDesktopTimeoutMs);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return woken == WAIT_OBJECT_0 ? 0 : 1;
}

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    const wchar_t* line = GetCommandLineW();
    size_t length = wcslen(line);
    bool keep = length >= 6 && wcscmp(line + length - 6, L" /keep") == 0;
    return keep ? Keep() : StartKeeper();
}
