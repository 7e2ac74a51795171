// What the setup does with the files a record lists, in a folder: each
// action goes through the record's paths one by one (setup_record.h), skips
// a path that could leave the folder, and stops at the first that fails.
#pragma once

#include <windows.h>

enum RecordAction {
    RECORD_HELD,       // the first file that cannot be opened for deleting without sharing
    RECORD_SET_ASIDE,  // each file moved below the backup folder, at the same relative path
    RECORD_PUT_BACK,   // each file set aside moved back over whatever stands there
    RECORD_UNDO,       // each file removed, then put back as RECORD_PUT_BACK: for files
                       // this setup wrote, which replaced what was set aside
    RECORD_DROP,       // each file set aside deleted, its folders in the backup folder too
    RECORD_TIDY        // each file's folders removed where they are left empty
};

enum RecordVerdict {
    RECORD_DONE,       // every path taken
    RECORD_NOT_READ,   // no record there, or not one (its first line)
    RECORD_STOPPED_AT  // *failedAt names the path where the action stopped
};

// folder and backup (a folder inside it) are full paths without a trailing
// backslash; failedAt gets at least MAX_PATH units.
RecordVerdict ActOnRecord(RecordAction action, const WCHAR* record, const WCHAR* folder, const WCHAR* backup,
                          WCHAR* failedAt, int failedCapacity);
