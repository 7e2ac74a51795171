// Forced into the tree walk's build for the in-process tests: its file calls
// go through recording wrappers, so the tests see every call and its path.
// The wrappers can also stand in for a tree deeper than any real one.
#pragma once

#include "api_recorder_state.h"

#define FindFirstFileW RecordedFindFirstFileW
#define FindNextFileW RecordedFindNextFileW
#define FindClose RecordedFindClose
#define DeleteFileW RecordedDeleteFileW
#define RemoveDirectoryW RecordedRemoveDirectoryW
