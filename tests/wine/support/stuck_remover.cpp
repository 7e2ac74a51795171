// A stand-in for the remover whose silent uninstall could not remove every
// file (the product running): records the command line it was given in
// QUORVANE_STANDIN_RECORD and ends with the remover's code for that, 3.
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
    return 3;
}
