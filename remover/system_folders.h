// The folders that Windows and other programs use, which the remover never walks.
#pragma once

#include <windows.h>

// True when the install folder must not be walked, or when that cannot be
// told. Two rules: a folder AT OR BELOW one of Windows' own (the Windows
// folder, both Start Menus, the "Microsoft" folders of AppData and
// ProgramData), and a folder AT OR ABOVE any folder that the system, a user
// or a program uses (every known folder, each user's shell folders and
// profile, Program Files, the temp folder...). The folder is compared as
// given (fullPath, from GetFullPathNameW) and as folder holds it (its final
// path and file identity); folder is the install folder opened without
// following a link, or INVALID_HANDLE_VALUE. The path is never opened again.
bool IsProtectedFolder(const WCHAR* fullPath, HANDLE folder);

// The second rule alone: true when the folder (as above) is, or lies above,
// a folder in use, or when that cannot be told. For folders inside one of
// Windows' own, such as a Programs subfolder that the shortcut scan emptied.
bool HoldsFolderInUse(const WCHAR* fullPath, HANDLE folder);
