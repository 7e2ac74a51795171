// The remover's path operations: the form of a folder path (which ones it
// may walk), the extended-length form the walk uses, the split into parent
// and name, and the comparisons of paths and listed names.
#pragma once

#include "text.h"

enum FolderPathForm {
    FOLDER_NOT_ABSOLUTE,  // empty, quoted, relative or device path: no folder below a root
    FOLDER_NOT_PLAIN,     // a root, or a "." or ".." component, or one ending in "." or " "
    FOLDER_BELOW_ROOT     // "X:\name..." or "\\server\share\name...", "/" counting as "\"
};

// The form of a folder path, read as it stands. A component that ends in a
// dot or blank is one the platform would silently change into another name.
FolderPathForm ClassifyFolderPath(const Utf16Unit* path);

// "\\?\X:\..." for "X:\...", "\\?\UNC\server\share\..." for "\\server\share\...";
// a path already in that form is kept. Trailing separators are dropped, since
// the extended form takes every separator literally. False (field left empty)
// for any other path, or when it does not fit.
bool MakeExtendedLengthPath(const Utf16Unit* fullPath, Utf16Unit* field, size_t capacity);

// "\\?\..." or "\\.\...": a path in the system's device namespace.
bool IsDevicePath(const Utf16Unit* path);

// The reverse: "\\?\X:\..." gives "X:\...", "\\?\UNC\s\..." gives "\\s\...", and
// so for "\\.\"; any other path is copied as it is. False (field left empty)
// when it does not fit.
bool MakePlainPath(const Utf16Unit* path, Utf16Unit* field, size_t capacity);

// Maps a unit to the form in which case is ignored.
typedef Utf16Unit (*UnitFold)(Utf16Unit unit);

// The fold that changes nothing: units compared as they stand.
Utf16Unit SameUnit(Utf16Unit unit);

// True when folder is path itself or lies above it, component by component:
// case is ignored through fold, trailing separators are not counted, and
// "C:\Use" lies above neither "C:\Users" nor anything else.
bool IsSameOrAncestorFolder(const Utf16Unit* folder, const Utf16Unit* path, UnitFold fold);

// The parent of an extended-length path below a root ("\\?\C:\a\b" gives
// "\\?\C:\a", "\\?\C:\b" gives the root "\\?\C:\", "\\?\UNC\s\sh\b" gives
// "\\?\UNC\s\sh\") into field, and *name pointing at the last component,
// which is the rest of path. False (field left empty) for a root, a path
// ending in a separator, or a parent that does not fit.
bool SplitLastComponent(const Utf16Unit* extendedPath, Utf16Unit* field, size_t capacity, const Utf16Unit** name);

// "." or "..", the names a listing gives a folder itself and its parent.
// Listed names are counted, not terminated.
bool IsDotName(const Utf16Unit* name, size_t length);

// A listed name that may be opened inside its folder: not empty, not "." or
// "..", and holding no "\" or "/" (a relative name is a path).
bool IsJoinableName(const Utf16Unit* name, size_t length);

// True when entryPath is folderPath, one "\" and the counted name: the
// path an entry of that folder has. A folder path ending in "\" (a root)
// takes no second one.
bool IsPathOfEntry(const Utf16Unit* entryPath, const Utf16Unit* folderPath, const Utf16Unit* name, size_t length);

// The same, with the name's units compared through fold: the name as a
// user typed it, which the file system matched ignoring case.
bool IsPathOfNamedEntry(const Utf16Unit* entryPath, const Utf16Unit* folderPath, const Utf16Unit* name, size_t length,
                        UnitFold fold);
