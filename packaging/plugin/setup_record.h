// The record of installed files that each setup leaves in the install
// folder for the next one: a first line of its own, then one path a line,
// relative to the folder. The next setup replaces and removes only those
// files; the record is read from a folder anyone with rights there may have
// changed, so every path is checked to stay inside the folder.
#pragma once

#include "product.h"
#include "text.h"

// The record's first line (build-setup.sh writes it from here, after the
// product's name).
#define SETUP_RECORD_HEADER PRODUCT_NAME " installed files 1"

// A path of the record: one or more names separated by single backslashes,
// none empty, "." or "..", none ending in a dot or a blank, none holding a
// colon (a drive, a stream), a slash, a wildcard or a control character, and
// shorter than a path below the install folder can be (260 units).
bool IsRecordedPath(const Utf16Unit* path);
