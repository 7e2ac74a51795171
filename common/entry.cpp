// The programs' own start-up, in place of the C runtime's: derive the
// command-line tail, run WinMain with it and end with its result.
#include <windows.h>

#include "ansi.h"
#include "tail.h"

extern "C" void WINAPI WinMainCRTStartup(void)
{
    STARTUPINFOA startup;
    startup.cb = sizeof startup;
    GetStartupInfoA(&startup);
    int showState = (startup.dwFlags & STARTF_USESHOWWINDOW) ? startup.wShowWindow : SW_SHOWDEFAULT;

    // GetCommandLineA's buffer lives as long as the process and is writable.
    char* tail = const_cast<char*>(FindCommandLineTail(GetCommandLineA(), IsAnsiLeadByte));
    ExitProcess(static_cast<UINT>(WinMain(GetModuleHandleA(NULL), NULL, tail, showState)));
}
