// Loaded by the system into the process whose message box a test reads: an
// icon handle names an object of its own process only, so the box's icon is
// compared here, with the standard icons as this process loads them. A
// standard icon is loaded once a process (LoadIconW hands back the same
// handle), and user32's message box shows exactly that handle.
#include <windows.h>

#include "box_icon_hook.h"

static BoxIcon StandardIcon(HICON icon)
{
    if (icon == NULL)
        return BOX_ICON_NONE;
    const struct {
        WORD id;
        BoxIcon kind;
    } standard[] = {
        {32513, BOX_ICON_ERROR},        // IDI_ERROR
        {32514, BOX_ICON_QUESTION},     // IDI_QUESTION
        {32515, BOX_ICON_WARNING},      // IDI_WARNING
        {32516, BOX_ICON_INFORMATION},  // IDI_INFORMATION
    };
    for (const auto& s : standard) {
        if (icon == LoadIconW(NULL, MAKEINTRESOURCEW(s.id)))
            return s.kind;
    }
    return BOX_ICON_OTHER;
}

extern "C" __declspec(dllexport) LRESULT CALLBACK BoxIconHook(int code, WPARAM wParam, LPARAM lParam)
{
    const CWPSTRUCT* message = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && message->message == RegisterWindowMessageW(kBoxIconMessage)) {
        HWND control = GetDlgItem(message->hwnd, kBoxIconControl);
        HICON icon = control ? reinterpret_cast<HICON>(SendMessageW(control, STM_GETICON, 0, 0)) : NULL;
        SetPropW(message->hwnd, kBoxIconProperty, reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(StandardIcon(icon))));
    }
    return CallNextHookEx(NULL, code, wParam, lParam);
}
