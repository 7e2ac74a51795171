// icon_pixels EXE: the pixels of a program's icon group 110 as Windows draws
// them, as text. Each image of the group (named by the size and depth the
// group lists for it), made from its own resource at its size and up to
// 48 px, and the icon LoadImageW picks at 16, 32 and 48 px, drawn with
// DrawIconEx over a colour no icon uses, so that a transparent pixel shows
// as that colour and an inverted one as its inverse. One block a drawing:
//   image 2 (32x32, 4 bits) at 48 px         or     loaded at 48 px
//   colour <key> RRGGBB                         one line a colour, in order of first use
//   48 rows of 48 keys
// The same pixels give the same text, whatever the images' encoding.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

const COLORREF kBackground = RGB(0xFF, 0x00, 0xFF);
const int kSizes[] = {16, 32, 48};
// RT_GROUP_ICON and RT_ICON, in their wide form.
const LPCWSTR kGroupIcon = MAKEINTRESOURCEW(14);
const LPCWSTR kIcon = MAKEINTRESOURCEW(3);
// Keys for the colours of one drawing, in order of first use.
const char kKeys[] = ".abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789#$%&*+-/:;<=>?@^_~!|";

#pragma pack(push, 2)
struct GroupEntry {
    BYTE width, height, colours, reserved;
    WORD planes, bitCount;
    DWORD bytes;
    WORD id;
};
struct GroupHeader {
    WORD reserved, type, count;
    GroupEntry entries[1];
};
#pragma pack(pop)

// Draws icon at size px over the background; prints the drawing under title.
// False when the icon was not made or the drawing has more colours than keys.
bool PrintDrawing(HICON icon, int size, const std::string& title)
{
    if (icon == NULL) {
        std::fprintf(stderr, "icon_pixels: no icon for %s\n", title.c_str());
        return false;
    }
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = size;
    info.bmiHeader.biHeight = -size;  // top-down: rows in reading order
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = NULL;
    HDC screen = GetDC(NULL);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, NULL, 0);
    ReleaseDC(NULL, screen);
    if (bitmap == NULL || bits == NULL) {
        std::fprintf(stderr, "icon_pixels: no bitmap for %s\n", title.c_str());
        return false;
    }
    HGDIOBJ previous = SelectObject(dc, bitmap);
    HBRUSH brush = CreateSolidBrush(kBackground);
    RECT all = {0, 0, size, size};
    FillRect(dc, &all, brush);
    DeleteObject(brush);
    bool drawn = DrawIconEx(dc, 0, 0, icon, size, size, 0, NULL, DI_NORMAL) != FALSE;
    GdiFlush();
    const DWORD* pixels = static_cast<const DWORD*>(bits);
    std::vector<DWORD> colours;
    std::string rows;
    bool fits = true;
    for (int y = 0; y < size && fits; ++y) {
        for (int x = 0; x < size; ++x) {
            DWORD colour = pixels[y * size + x] & 0xFFFFFF;
            size_t key = 0;
            while (key < colours.size() && colours[key] != colour)
                ++key;
            if (key == colours.size())
                colours.push_back(colour);
            if (key >= sizeof kKeys - 1) {
                fits = false;
                break;
            }
            rows += kKeys[key];
        }
        rows += '\n';
    }
    SelectObject(dc, previous);
    DeleteObject(bitmap);
    DeleteDC(dc);
    if (!drawn || !fits) {
        std::fprintf(stderr, "icon_pixels: %s for %s\n", drawn ? "too many colours" : "not drawn", title.c_str());
        return false;
    }
    std::printf("%s\n", title.c_str());
    for (size_t key = 0; key < colours.size(); ++key)
        std::printf("colour %c %06lX\n", kKeys[key], static_cast<unsigned long>(colours[key]));
    std::printf("%s", rows.c_str());
    return true;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc != 2)
        return 2;
    HMODULE program = LoadLibraryExW(argv[1], NULL, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    HRSRC groupResource = program ? FindResourceW(program, MAKEINTRESOURCEW(110), kGroupIcon) : NULL;
    const GroupHeader* group =
        groupResource ? static_cast<const GroupHeader*>(LockResource(LoadResource(program, groupResource))) : NULL;
    if (group == NULL || group->count == 0) {
        std::fprintf(stderr, "icon_pixels: no icon group 110\n");
        return 1;
    }
    bool ok = true;
    for (WORD index = 0; index < group->count; ++index) {
        const GroupEntry& entry = group->entries[index];
        HRSRC imageResource = FindResourceW(program, MAKEINTRESOURCEW(entry.id), kIcon);
        BYTE* image = imageResource ? static_cast<BYTE*>(LockResource(LoadResource(program, imageResource))) : NULL;
        DWORD bytes = imageResource ? SizeofResource(program, imageResource) : 0;
        int width = entry.width ? entry.width : 256, height = entry.height ? entry.height : 256;
        for (int size : kSizes) {
            // Smaller than the image: no one draws that, as each size has an
            // image of its own; Wine shrinks a bitmap's mask with black fringes.
            if (size < width)
                continue;
            char title[96];
            std::snprintf(title, sizeof title, "image %u (%dx%d, %u bits) at %d px", index + 1, width, height,
                          entry.bitCount, size);
            HICON icon =
                image ? CreateIconFromResourceEx(image, bytes, TRUE, 0x00030000, size, size, LR_DEFAULTCOLOR) : NULL;
            ok = PrintDrawing(icon, size, title) && ok;
            if (icon)
                DestroyIcon(icon);
        }
    }
    for (int size : kSizes) {
        char title[32];
        std::snprintf(title, sizeof title, "loaded at %d px", size);
        HICON icon = static_cast<HICON>(LoadImageW(program, MAKEINTRESOURCEW(110), IMAGE_ICON, size, size, 0));
        ok = PrintDrawing(icon, size, title) && ok;
        if (icon)
            DestroyIcon(icon);
    }
    return ok ? 0 : 1;
}
