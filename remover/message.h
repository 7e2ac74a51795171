// The texts of the remover's last box, each naming the folder argument whole.
#pragma once

#include "text.h"

// field = "To completely remove the Quorvane, you must manually delete the
// folder:" + CR LF CR LF + folder. False (field left empty) when it does not fit.
bool ComposeFinalMessage(const Utf16Unit* folder, Utf16Unit* field, size_t capacity);

// field = "The Quorvane was removed from the list of installed programs. Its
// folder was not deleted, because Windows or other programs use it:" + CR LF
// CR LF + folder. False (field left empty) when it does not fit.
bool ComposeFolderKeptMessage(const Utf16Unit* folder, Utf16Unit* field, size_t capacity);

// Room for either message with any folder argument a command line can carry.
const size_t kFinalMessageCapacity = 256 + kLongestText;
