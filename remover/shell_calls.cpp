// The threat: DLLs loaded from the install folder in place of the system's
// (DLL planting) by an elevated program. shell32 and ole32 are no imports:
// loaded by name only for the shortcut scan and the known folders, both are
// known DLLs, which Windows loads from its own folder whatever the remover's
// holds. docs/remover-safety.md, "The shortcut scan".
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
    HMODULE com = LoadLibraryW(L"ole32.dll");
    shell->freeTaskMemory = com ? reinterpret_cast<FreeTaskMemoryFunction>(FindFunction(com, "CoTaskMemFree")) : NULL;
    shell->initialize = com ? reinterpret_cast<InitializeFunction>(FindFunction(com, "CoInitialize")) : NULL;
    shell->createInstance =
        com ? reinterpret_cast<CreateInstanceFunction>(FindFunction(com, "CoCreateInstance")) : NULL;
    shell->uninitialize = com ? reinterpret_cast<UninitializeFunction>(FindFunction(com, "CoUninitialize")) : NULL;
    return true;
}
