// Which folder arguments the remover may walk.
#pragma once

#include "tail.h"

// True for an absolute path below a root: "X:\" or "\\server\share\"
// followed by a folder name. False for a drive or share root, a relative
// path ("name", "\name", "X:name", ".", ".."), a device path ("\\?\", "\\.\")
// and anything else. Lead bytes take their trail byte along, so a trail byte
// 0x5C is never read as a separator.
bool IsPathBelowRoot(const char* path, LeadByteTest isLeadByte);
