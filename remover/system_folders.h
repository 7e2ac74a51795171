// The folders that Windows and other programs use, which the remover never walks.
#pragma once

#include <windows.h>

// True when fullPath is, or lies above, a folder of the system's or the user's
// own, or when that cannot be told. fullPath comes from GetFullPathNameW;
// extendedPath is its extended-length form, or NULL when it has none. Where
// the folder is a link, where it leads is checked too.
bool IsFolderInUseBySystem(const WCHAR* fullPath, const WCHAR* extendedPath);
