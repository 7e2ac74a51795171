// Forced into a second build of the tree walk for the benchmark: the listing
// through FindFirstFileExW with the basic record and large fetches.
#pragma once

#include <windows.h>

#define FindFirstFileW(pattern, entry) \
    FindFirstFileExW(pattern, FindExInfoBasic, entry, FindExSearchNameMatch, NULL, FIND_FIRST_EX_LARGE_FETCH)
