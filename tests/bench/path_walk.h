// The path walk the remover replaced, for the benchmark.
#pragma once

#include <windows.h>

#include "text.h"

struct PathWalk {
    WCHAR path[kLongestText];
    WIN32_FIND_DATAW entry;
};

int DeleteFolderTreeByPath(PathWalk* walk, size_t length);
int DeleteFolderTreeByPathAt(const WCHAR* folder);
