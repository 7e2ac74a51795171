// The product's shortcuts, which go with it: those in the Start menu and on
// the desktop, of the user and of all users, that lead into the install folder.
#pragma once

#include <windows.h>

#include "system_folders.h"

// Deletes every shortcut (.lnk) whose target lies inside installFolder, a full
// plain path ("C:\Program Files\<product>"), from the user's and all users'
// Start-menu Programs folders and Desktops: the files directly in each and in
// their direct subfolders. A subfolder of Programs that this leaves empty goes
// too; the four folders themselves, and the shell's own folders among the
// subfolders (Startup), never do. A shortcut that cannot be read, one that
// leads elsewhere and every other file stay. The shell is loaded only now.
// Which subfolders are in use, protectedFolders (gathered for the install
// folder's check) tells.
void RemoveProductShortcuts(const WCHAR* installFolder, ProtectedSet* protectedFolders);
