// Deletion of a folder tree, depth first, as far as it can go.
#pragma once

// Non-zero when the folder itself is gone. The walk of a folder stops at the
// first subfolder that stays; entries after it in listing order stay too.
int DeleteFolderTree(const char* folder);
