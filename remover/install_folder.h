// The install folder, decided on one handle: opened inside its parent by its
// name without following a link, and taken for the install folder only where
// that handle shows a folder that sits where the path says. Everything the
// remover does to the folder afterwards goes through this handle.
#pragma once

#include <windows.h>

#include "scoped.h"
#include "text.h"

enum InstallFolderKind {
    INSTALL_FOLDER_PLAIN,    // a folder at its own path, no link: the one to walk
    INSTALL_FOLDER_LINK,     // a link, or a handle that the platform led elsewhere: never walked
    INSTALL_FOLDER_MISSING,  // nothing of that name, or a file: the path names no folder
    INSTALL_FOLDER_UNOPENED  // there, but it could not be opened (rights, another's sharing mode)
};

struct InstallFolder {
    ScopedNtHandle handle;  // holds nothing when nothing was opened
    InstallFolderKind kind;
    // The handle itself holds the link (Windows): it can be deleted as a link.
    // Where the platform followed the link, the handle holds its target.
    bool handleShowsLink;
    // The plain final path of the plain folder ("C:\Program Files\<product>"),
    // as the handle holds it; empty for any other kind.
    WCHAR finalPath[kLongestText];
};

// Opens the folder that extendedPath ("\\?\X:\..." or "\\?\UNC\...", below a
// root) names: its parent by path, then the last component relative to the
// parent's handle, never through a final link. The handle holds a plain
// folder only when it shows no reparse point that is a link (a name
// surrogate, or a reparse point without a tag) and its final path is the
// parent's final path plus the name. Nothing reads extendedPath again.
// folder holds no handle yet.
void OpenInstallFolder(const WCHAR* extendedPath, InstallFolder* folder);

// Closes the handle; folder then holds none, and can be opened again.
void CloseInstallFolder(InstallFolder* folder);

// Deletes the link that the handle holds, as a link: what it leads to is never
// opened. Only where handleShowsLink; true when it went.
bool DeleteInstallLink(InstallFolder* folder);

// True when the only entry left in the folder held by folder is the running
// program's own file, told by the file identity of the opened entry against
// that of the program's file: the folder then stayed only because the
// program runs from it.
bool HoldsOnlyTheRunningProgram(HANDLE folder);
