/*
 * Looks up shell32 and ole32 functions at run time, so that a missing one becomes a NULL pointer
 * to test, not a failure to start.
 */
#include "shell_calls.h"

#include "library.h"

bool LoadShellCalls(ShellCalls* shell)
{
    HMODULE shellLibrary = LoadLibraryW(L"shell32.dll");
    if (shellLibrary == NULL)
        return false;
    shell->getFolderPath = reinterpret_cast<GetFolderPathFunction>(FindFunction(shellLibrary, "SHGetFolderPathW"));
    shell->getKnownFolderPath =
        reinterpret_cast<GetKnownFolderPathFunction>(FindFunction(shellLibrary, "SHGetKnownFolderPath"));
    if (shell->getFolderPath == NULL)
        return false;
    // From here on nothing fails the load: without ole32 all four COM pointers are still set, to
    // NULL, so that a caller's uninitialised struct can be tested.
    HMODULE com = LoadLibraryW(L"ole32.dll");
    shell->freeTaskMemory = com ? reinterpret_cast<FreeTaskMemoryFunction>(FindFunction(com, "CoTaskMemFree")) : NULL;
    shell->initialize = com ? reinterpret_cast<InitializeFunction>(FindFunction(com, "CoInitialize")) : NULL;
    shell->createInstance = com ? reinterpret_cast<CreateInstanceFunction>(FindFunction(com, "CoCreateInstance")) : NULL;
    shell->uninitialize = com ? reinterpret_cast<UninitializeFunction>(FindFunction(com, "CoUninitialize")) : NULL;
    return true;
}
