// The demo's hands inside Wine, where command lines must be exact:
//   try_driver install            runs the setup silently: quorvane-setup.exe /S
//   try_driver shortcut           starts the Start-menu shortcut through the shell, as a click
//                                 does, with a copy of this program as javaw.exe on the path
//   try_driver uninstall FOLDER   runs the uninstall as Add/Remove Programs does, answers the
//                                 remover's boxes and saves a picture (BMP) of each one first
// Copied as javaw.exe, it stands in for Java: it writes what it was started
// with to T:\started-program-saw.txt.
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include <cstdio>
#include <string>

#include "harness.h"
#include "product.h"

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

static const wchar_t kSawFile[] = L"T:\\started-program-saw.txt";

static int Install()
{
    const std::wstring setup = L"B:\\quorvane-setup.exe";
    StartedProgram program = StartProgram(setup, L"\"" + setup + L"\" /S");
    if (!program.started)
        return 1;
    DWORD code = WaitForExit(program, 60000);
    CloseProgram(&program);
    return code == 0 ? 0 : 1;
}

static std::wstring CommonPrograms()
{
    wchar_t folder[MAX_PATH] = {};
    SHGetFolderPathW(NULL, CSIDL_COMMON_PROGRAMS, NULL, SHGFP_TYPE_CURRENT, folder);
    return folder;
}

static int StartTheShortcut()
{
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(NULL, self, MAX_PATH);
    CreateDirectoryW(L"T:\\java", NULL);
    if (!CopyFileW(self, L"T:\\java\\javaw.exe", FALSE))
        return 1;
    wchar_t path[32767];
    DWORD length = GetEnvironmentVariableW(L"PATH", path, 32767);
    std::wstring searched = L"T:\\java;" + std::wstring(path, length < 32767 ? length : 0);
    SetEnvironmentVariableW(L"PATH", searched.c_str());
    std::wstring link = CommonPrograms() + L"\\" PRODUCT_NAME ".lnk";
    std::printf("shortcut: %s\n", Utf8(link).c_str());
    std::fflush(stdout);
    SHELLEXECUTEINFOW start = {};
    start.cbSize = sizeof start;
    start.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    start.lpFile = link.c_str();
    start.nShow = SW_SHOWNORMAL;
    if (!ShellExecuteExW(&start))
        return 1;
    for (int waited = 0; GetFileAttributesW(kSawFile) == INVALID_FILE_ATTRIBUTES; waited += 20) {
        if (waited > 20000)
            return 1;
        Sleep(20);
    }
    return 0;
}

// As javaw.exe: what Java would have been started with.
static int StandInForJava()
{
    wchar_t classpath[32767] = {}, folder[MAX_PATH] = {};
    DWORD length = GetEnvironmentVariableW(L"classpath", classpath, 32767);
    GetCurrentDirectoryW(MAX_PATH, folder);
    std::string text = "command line: " + Utf8(GetCommandLineW()) + "\r\nclasspath: "
        + Utf8(std::wstring(classpath, length < 32767 ? length : 0)) + "\r\ncurrent folder: " + Utf8(folder) + "\r\n";
    std::wstring partial = std::wstring(kSawFile) + L".partial";
    WriteTextFile(partial, text);
    MoveFileExW(partial.c_str(), kSawFile, MOVEFILE_REPLACE_EXISTING);
    return 0;
}

// The remover runs elevated, and Wine's uninstaller may start it outside the
// job of the program started here: in this throwaway prefix the caption alone
// finds its boxes. Skips the box answered last, which may linger a moment.
static bool WaitForBox(HWND skip, MessageBoxView* box)
{
    for (int waited = 0; waited < 60000; waited += 10) {
        HWND window = NULL;
        while ((window = FindWindowExW(NULL, window, L"#32770", kProductName)) != NULL) {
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
    StartedProgram removal = StartProgram(uninstaller, L"uninstaller --remove " PRODUCT_NAME);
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
    wchar_t self[MAX_PATH];
    DWORD length = GetModuleFileNameW(NULL, self, MAX_PATH);
    if (length >= 9 && lstrcmpiW(self + length - 9, L"javaw.exe") == 0)
        return StandInForJava();
    std::wstring mode = argc > 1 ? argv[1] : L"";
    if (mode == L"install" && argc == 2)
        return Install();
    if (mode == L"shortcut" && argc == 2)
        return StartTheShortcut();
    if (mode == L"uninstall" && argc == 3)
        return Uninstall(argv[2]);
    return 2;
}
