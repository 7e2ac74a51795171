// The demo's hands inside Wine, where command lines must be exact:
//   try_driver starter            starts the installed starter with a shortcut's command line
//   try_driver uninstall FOLDER   runs the uninstall as Add/Remove Programs does, answers the
//                                 remover's boxes and saves a picture (BMP) of each one first
#include <windows.h>

#include <cstdio>
#include <string>

#include "harness.h"

// Copies the box's rectangle of the screen into a 24-bit BMP file.
static bool SaveBoxPicture(HWND box, const std::wstring& path)
{
    RECT area;
    if (!GetWindowRect(box, &area))
        return false;
    int width = area.right - area.left, height = area.bottom - area.top;
    HDC screen = GetDC(NULL);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* pixels = NULL;
    HBITMAP picture = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &pixels, NULL, 0);
    HGDIOBJ previous = SelectObject(memory, picture);
    BitBlt(memory, 0, 0, width, height, screen, area.left, area.top, SRCCOPY);
    GdiFlush();
    DWORD rowBytes = ((static_cast<DWORD>(width) * 3 + 3) / 4) * 4;
    DWORD imageBytes = rowBytes * static_cast<DWORD>(height);
    BITMAPFILEHEADER header = {};
    header.bfType = 0x4D42;
    header.bfOffBits = sizeof header + sizeof info.bmiHeader;
    header.bfSize = header.bfOffBits + imageBytes;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    DWORD written;
    bool ok = file != INVALID_HANDLE_VALUE && WriteFile(file, &header, sizeof header, &written, NULL)
        && WriteFile(file, &info.bmiHeader, sizeof info.bmiHeader, &written, NULL)
        && WriteFile(file, pixels, imageBytes, &written, NULL);
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    SelectObject(memory, previous);
    DeleteObject(picture);
    DeleteDC(memory);
    ReleaseDC(NULL, screen);
    return ok;
}

static int StartTheStarter()
{
    const std::wstring starter = L"T:\\Program Files\\Quorvane\\starter.exe";
    const std::wstring line = L"\"" + starter + L"\" T:\\Program Files\\Quorvane\\lib\\app.jar;"
        L"T:\\Program Files\\Quorvane\\lib\\util.jar~cmd /c set classpath>T:\\started-program-saw.txt";
    std::printf("command line: %s\n", Utf8(line).c_str());
    std::fflush(stdout);
    StartedProgram program = StartProgram(starter, line);
    if (!program.started)
        return 1;
    DWORD code = WaitForExit(program, 20000);
    WaitForJobToEmpty(program, 20000);
    CloseProgram(&program);
    return code == 0 ? 0 : 1;
}

// The remover runs elevated, and Wine's uninstaller may start it outside the
// job of the program started here: in this throwaway prefix the caption alone
// finds its boxes. Skips the box answered last, which may linger a moment.
static bool WaitForBox(HWND skip, MessageBoxView* box)
{
    for (int waited = 0; waited < 60000; waited += 10) {
        HWND window = NULL;
        while ((window = FindWindowExW(NULL, window, L"#32770", L"Quorvane")) != NULL) {
            if (window != skip && IsWindowVisible(window))
                break;
        }
        if (window != NULL) {
            *box = ReadMessageBox(window);
            return true;
        }
        Sleep(10);
    }
    return false;
}

static int Uninstall(const std::wstring& pictures)
{
    std::wstring uninstaller = SystemProgramPath(L"uninstaller.exe");
    StartedProgram removal = StartProgram(uninstaller, L"uninstaller --remove Quorvane");
    if (!removal.started)
        return 1;
    const wchar_t* names[] = {L"1-confirm", L"2-closing"};
    HWND answered = NULL;
    for (int i = 0; i < 2; ++i) {
        MessageBoxView box;
        if (!WaitForBox(answered, &box))
            return 1;
        answered = box.window;
        SetForegroundWindow(box.window);
        RedrawWindow(box.window, NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        Sleep(700);  // the X server draws the box after it exists
        std::wstring picture = pictures + L"\\" + names[i] + L".bmp";
        std::printf("box %d: \"%s\"%s\n", i + 1, Utf8(box.text).c_str(),
                    SaveBoxPicture(box.window, picture) ? "" : " (no picture)");
        std::fflush(stdout);
        PressButton(box, box.hasYes ? IDYES : IDOK);
    }
    DWORD code = WaitForExit(removal, 60000);
    CloseProgram(&removal);
    return code == 0 ? 0 : 1;
}

int wmain(int argc, wchar_t** argv)
{
    std::wstring mode = argc > 1 ? argv[1] : L"";
    if (mode == L"starter" && argc == 2)
        return StartTheStarter();
    if (mode == L"uninstall" && argc == 3)
        return Uninstall(argv[2]);
    return 2;
}
