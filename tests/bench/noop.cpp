// The small program that does nothing but say it runs: it sets the event
// named in QUORVANE_BENCH_EVENT and ends. Built like the shipped programs.
#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int)
{
    WCHAR name[64];
    DWORD length = GetEnvironmentVariableW(L"QUORVANE_BENCH_EVENT", name, 64);
    if (length == 0 || length >= 64)
        return 1;
    HANDLE running = OpenEventW(EVENT_MODIFY_STATE, FALSE, name);
    if (running == NULL)
        return 1;
    SetEvent(running);
    CloseHandle(running);
    return 0;
}
