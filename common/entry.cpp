// The programs' own start-up, in place of the C runtime's: derive the
// command-line tail from the UTF-16 command line, run wWinMain with it and end
// with its result. The 8-bit line would have gone through the code page's
// best-fit table, which turns look-alikes into quotes, tildes and separators.
#include <windows.h>

#include "tail.h"

extern "C" void WINAPI WinMainCRTStartup(void)
{
    STARTUPINFOW startup;
    startup.cb = sizeof startup;
    GetStartupInfoW(&startup);
    int showState = (startup.dwFlags & STARTF_USESHOWWINDOW) ? startup.wShowWindow : SW_SHOWDEFAULT;

    // GetCommandLineW's buffer lives as long as the process and is writable.
    WCHAR* tail = const_cast<WCHAR*>(FindCommandLineTail(GetCommandLineW()));
    ExitProcess(static_cast<UINT>(wWinMain(GetModuleHandleW(NULL), NULL, tail, showState)));
}
