#include "setup_files.h"

#include "setup_record.h"
#include "text.h"

namespace {

const int kChunk = 4096;
// The paths below the folder in their \\?\ form: the backup folder's name
// makes them longer than the 260 units the folder rule keeps file paths to.
const size_t kPathCapacity = 1024;
// A record line in UTF-8: 259 units of at most 3 bytes each.
const int kLineBytes = 800;

struct Action {
    RecordAction action;
    const WCHAR* folder;
    const WCHAR* backup;
};

bool Below(const WCHAR* base, const WCHAR* relative, WCHAR* path)
{
    return CopyText(path, kPathCapacity, L"\\\\?\\") && AppendText(path, kPathCapacity, base)
        && AppendText(path, kPathCapacity, L"\\") && AppendText(path, kPathCapacity, relative);
}

// The length of base in the form Below gives.
size_t BaseLength(const WCHAR* base)
{
    return 4 + TextLength(base);
}

bool IsFile(const WCHAR* path)
{
    DWORD attributes = GetFileAttributesW(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// Cuts path at its last backslash; false when none is left past the base's length.
bool Parent(WCHAR* path, size_t baseLength)
{
    size_t at = TextLength(path);
    while (at > baseLength && path[at] != L'\\')
        --at;
    if (at <= baseLength)
        return false;
    path[at] = 0;
    return true;
}

// The folders above path, below the base, made where missing.
bool MakeParents(const WCHAR* path, size_t baseLength)
{
    WCHAR parent[kPathCapacity];
    CopyText(parent, kPathCapacity, path);
    if (!Parent(parent, baseLength))
        return true;
    if (GetFileAttributesW(parent) != INVALID_FILE_ATTRIBUTES)
        return true;
    return MakeParents(parent, baseLength) && CreateDirectoryW(parent, NULL);
}

// A file another program holds open without sharing its delete is one the
// setup could neither replace nor remove; one that is missing is no trouble.
bool Held(const WCHAR* path)
{
    HANDLE file = CreateFileW(path, DELETE, 0, NULL, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_SHARING_VIOLATION || GetLastError() == ERROR_LOCK_VIOLATION;
    CloseHandle(file);
    return false;
}

// The folders above path, below the base, removed where they are empty; a
// folder that is not empty stays, and so do the ones above it.
void RemoveEmptyParents(WCHAR* path, size_t baseLength)
{
    while (Parent(path, baseLength) && RemoveDirectoryW(path)) {
    }
}

// One path of the record; false stops the walk there. The backup folder lies
// inside the folder: its own folders are made as the files' are.
bool Act(const Action& action, const WCHAR* relative)
{
    WCHAR path[kPathCapacity], saved[kPathCapacity];
    if (!Below(action.folder, relative, path) || !Below(action.backup, relative, saved))
        return false;
    switch (action.action) {
    case RECORD_HELD:
        return !Held(path);
    case RECORD_SET_ASIDE:
        // A folder where the record has a file is not the setup's: it stays.
        if (!IsFile(path))
            return true;
        return MakeParents(saved, BaseLength(action.folder)) && MoveFileExW(path, saved, 0);
    case RECORD_UNDO:
        if (IsFile(path) && !IsFile(saved) && !DeleteFileW(path))
            return false;
        // What was there before comes back.
        [[fallthrough]];
    case RECORD_PUT_BACK:
        return !IsFile(saved) || MoveFileExW(saved, path, MOVEFILE_REPLACE_EXISTING);
    case RECORD_DROP:
        // A file left here is only a leftover: the walk goes on.
        if (IsFile(saved)) {
            SetFileAttributesW(saved, FILE_ATTRIBUTE_NORMAL);
            DeleteFileW(saved);
        }
        RemoveEmptyParents(saved, BaseLength(action.backup));
        return true;
    case RECORD_TIDY:
        RemoveEmptyParents(path, BaseLength(action.folder));
        return true;
    }
    return false;
}

bool IsHeader(const char* line)
{
    const char* header = SETUP_RECORD_HEADER;
    for (; *header != 0 && *header == *line; ++header, ++line) {
    }
    return *header == 0 && *line == 0;
}

// A line of the record, in UTF-8 without its line end; false stops the walk.
bool Line(const Action& action, const char* line, int length, WCHAR* failedAt, int failedCapacity)
{
    WCHAR relative[MAX_PATH];
    int units =
        length == 0 ? 0 : MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, line, length, relative, MAX_PATH - 1);
    if (units <= 0)
        return true;
    relative[units] = 0;
    if (!IsRecordedPath(relative) || Act(action, relative))
        return true;
    CopyText(failedAt, static_cast<size_t>(failedCapacity), relative);
    return false;
}

}  // namespace

RecordVerdict ActOnRecord(RecordAction recordAction, const WCHAR* record, const WCHAR* folder, const WCHAR* backup,
                          WCHAR* failedAt, int failedCapacity)
{
    failedAt[0] = 0;
    // Shared for deleting: the record itself is one of the files it lists.
    HANDLE file = CreateFileW(record, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, NULL, OPEN_EXISTING, 0, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return RECORD_NOT_READ;
    const Action action = {recordAction, folder, backup};
    char chunk[kChunk], line[kLineBytes + 1];
    int length = 0;
    bool headerRead = false, tooLong = false;
    RecordVerdict verdict = RECORD_DONE;
    DWORD got = 0;
    do {
        if (!ReadFile(file, chunk, kChunk, &got, NULL))
            got = 0;
        // A record that does not end in a line end ends one anyway.
        if (got == 0 && length > 0)
            chunk[got++] = '\n';
        for (DWORD i = 0; i < got && verdict == RECORD_DONE; ++i) {
            if (chunk[i] != '\n') {
                tooLong = tooLong || length == kLineBytes;
                if (!tooLong)
                    line[length++] = chunk[i];
                continue;
            }
            if (length > 0 && line[length - 1] == '\r')
                --length;
            line[length] = 0;
            if (!headerRead) {
                headerRead = IsHeader(line);
                if (!headerRead)
                    verdict = RECORD_NOT_READ;
            } else if (!tooLong && !Line(action, line, length, failedAt, failedCapacity)) {
                verdict = RECORD_STOPPED_AT;
            }
            length = 0;
            tooLong = false;
        }
    } while (got > 0 && verdict == RECORD_DONE);
    CloseHandle(file);
    return headerRead || verdict != RECORD_DONE ? verdict : RECORD_NOT_READ;
}
