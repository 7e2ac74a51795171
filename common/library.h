// Functions of a system DLL that a program loads only when it needs them.
#pragma once

#include <windows.h>

typedef void (*AnyFunction)(void);

// GetProcAddress's FARPROC, passed through the one function type that casts to any other.
inline AnyFunction FindFunction(HMODULE module, const char* name)
{
    return reinterpret_cast<AnyFunction>(GetProcAddress(module, name));
}
