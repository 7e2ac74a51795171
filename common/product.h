// The product's name, spelled here alone: the caption of every box, the word
// inside the programs' texts, the name of its Uninstall entry and the version
// resource's ProductName (CMake reads it from this line).
#pragma once

#include "text.h"

#define PRODUCT_NAME "Quorvane"

const Utf16Unit kProductName[] = UTF16(PRODUCT_NAME);

// The product's subkey of the Uninstall key under HKEY_LOCAL_MACHINE, named by the product name.
const Utf16Unit kProductEntry[] = UTF16("Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" PRODUCT_NAME);
