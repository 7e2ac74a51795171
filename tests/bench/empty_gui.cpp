// The size baseline: a MinGW GUI program that does nothing, built as MinGW
// builds one by default.
#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    return 0;
}
