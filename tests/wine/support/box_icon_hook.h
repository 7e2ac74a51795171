// Which standard icon a message box shows, told by the box's own process: the
// hook in box_icon_hook.dll runs in the box's thread when the harness sends
// it kBoxIconMessage, and leaves its answer in the box's property
// kBoxIconProperty (window properties are the window system's, readable from
// any process).
#pragma once

#include <windows.h>

#include "product.h"

enum BoxIcon {
    BOX_ICON_UNREAD,       // not asked, or the box's process did not answer
    BOX_ICON_NONE,         // no icon
    BOX_ICON_ERROR,        // MB_ICONERROR (IDI_ERROR)
    BOX_ICON_QUESTION,     // MB_ICONQUESTION (IDI_QUESTION)
    BOX_ICON_WARNING,      // MB_ICONWARNING (IDI_WARNING)
    BOX_ICON_INFORMATION,  // MB_ICONINFORMATION (IDI_INFORMATION)
    BOX_ICON_OTHER,        // an icon that is none of these
};

const wchar_t kBoxIconMessage[] = L"" PRODUCT_NAME ".Tests.WhichBoxIcon";
const wchar_t kBoxIconProperty[] = L"" PRODUCT_NAME ".Tests.BoxIcon";
// A message box's icon control, as user32 makes it.
const int kBoxIconControl = 0x440;
