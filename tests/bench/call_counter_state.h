// What the counting wrappers of call_counter.h counted.
#pragma once

#include <cstddef>

enum CountedCall { kOpens, kDeleteOnCloseOpens, kQueries, kListings, kDispositions, kCloses, kOtherCalls, kCallKinds };
enum CountedObject { kOnFiles, kOnFolders, kObjectKinds };

// Calls by the object they acted on and their kind. An open that deletes on
// close is an open and counts among kDeleteOnCloseOpens too; a failed call counts.
size_t (&CallCounts())[kObjectKinds][kCallKinds];
const char* CallKindName(int kind);
