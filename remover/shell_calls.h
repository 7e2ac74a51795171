// The shell's and COM's calls, which the remover loads only when it needs
// them: shell32 and ole32 are no imports of the program.
#pragma once

#include <shlobj.h>

typedef HRESULT(WINAPI* GetFolderPathFunction)(HWND, int, HANDLE, DWORD, LPWSTR);
typedef HRESULT(WINAPI* GetKnownFolderPathFunction)(REFKNOWNFOLDERID, DWORD, HANDLE, PWSTR*);
typedef void(WINAPI* FreeTaskMemoryFunction)(LPVOID);
typedef HRESULT(WINAPI* InitializeFunction)(LPVOID);
typedef HRESULT(WINAPI* CreateInstanceFunction)(REFCLSID, LPUNKNOWN, DWORD, REFIID, LPVOID*);
typedef void(WINAPI* UninitializeFunction)(void);

// Any of them but getFolderPath may be missing.
struct ShellCalls {
    GetFolderPathFunction getFolderPath;
    GetKnownFolderPathFunction getKnownFolderPath;
    FreeTaskMemoryFunction freeTaskMemory;
    InitializeFunction initialize;
    CreateInstanceFunction createInstance;
    UninitializeFunction uninitialize;
};

// Loads shell32, then ole32; false when shell32 or its SHGetFolderPathW is
// missing (ole32 is then not loaded). A call ole32 lacks is NULL.
bool LoadShellCalls(ShellCalls* shell);
