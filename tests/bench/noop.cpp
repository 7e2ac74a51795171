// The small program that does nothing but say it runs: it sets the event
// named in QUORVANE_BENCH_EVENT and ends. Built like the shipped programs.
#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    char name[64];
    DWORD length = GetEnvironmentVariableA("QUORVANE_BENCH_EVENT", name, sizeof name);
    if (length == 0 || length >= sizeof name)
        return 1;
    HANDLE running = OpenEventA(EVENT_MODIFY_STATE, FALSE, name);
    if (running == NULL)
        return 1;
    SetEvent(running);
    CloseHandle(running);
    return 0;
}
