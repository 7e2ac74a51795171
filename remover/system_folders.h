// The folders that Windows and other programs use, which the remover never walks.
#pragma once

#include <windows.h>

// True when the folder is, or lies above, a folder of the system's, of the
// user's or of any user's own, or when that cannot be told. Compared are the
// objects, not only their spellings: the folder as given (fullPath, from
// GetFullPathNameW), where its extended-length form extendedPath leads, and
// what walkHandle holds, each against every protected folder as its source
// names it and as it resolves; equal file identities count as the same folder.
// extendedPath may be NULL and walkHandle INVALID_HANDLE_VALUE.
bool IsFolderInUseBySystem(const WCHAR* fullPath, const WCHAR* extendedPath, HANDLE walkHandle);
