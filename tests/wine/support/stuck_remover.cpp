// A stand-in for the remover: records the command line it was given in
// QUORVANE_STANDIN_RECORD, then, when QUORVANE_STANDIN_WAIT names an event,
// waits until it is set (a setup held still at a known point), and ends with
// the silent code QUORVANE_STANDIN_CODE names (1 no such folder, 2 refused,
// 3 files stayed; 3 when it is not set: the code for a product that runs).
#include <windows.h>

int main()
{
    wchar_t record[MAX_PATH] = {};
    if (GetEnvironmentVariableW(L"QUORVANE_STANDIN_RECORD", record, MAX_PATH) - 1 < MAX_PATH - 1) {
        HANDLE file = CreateFileW(record, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
        const wchar_t* line = GetCommandLineW();
        DWORD written;
        WriteFile(file, line, static_cast<DWORD>(lstrlenW(line) * sizeof(wchar_t)), &written, NULL);
        CloseHandle(file);
    }
    wchar_t wait[MAX_PATH] = {};
    if (GetEnvironmentVariableW(L"QUORVANE_STANDIN_WAIT", wait, MAX_PATH) - 1 < MAX_PATH - 1) {
        HANDLE event = OpenEventW(SYNCHRONIZE, FALSE, wait);
        if (event == NULL || WaitForSingleObject(event, 60000) != WAIT_OBJECT_0)
            return 99;
        CloseHandle(event);
    }
    wchar_t code[8] = {};
    DWORD length = GetEnvironmentVariableW(L"QUORVANE_STANDIN_CODE", code, 8);
    return length == 1 && code[0] >= L'0' && code[0] <= L'9' ? code[0] - L'0' : 3;
}
