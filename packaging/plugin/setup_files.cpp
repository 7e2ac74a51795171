#include "setup_files.h"

#include "setup_record.h"
#include "text.h"

namespace {

const int kChunk = 4096;
// A record line in UTF-8: 259 units of at most 3 bytes each.
const int kLineBytes = 800;

struct Action {
    RecordAction action;
    const WCHAR* folder;
    const WCHAR* backup;
};

bool Below(const WCHAR* base, const WCHAR* relative, WCHAR* path)
{
    return CopyText(path, MAX_PATH, base) && AppendText(path, MAX_PATH, L"\\") && AppendText(path, MAX_PATH, relative);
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
bool MakeParents(WCHAR* path, size_t baseLength)
{
    WCHAR parent[MAX_PATH];
    CopyText(parent, MAX_PATH, path);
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

// One path of the record; false stops the walk there.
bool Act(const Action& action, const WCHAR* relative)
{
    WCHAR path[MAX_PATH], saved[MAX_PATH];
    if (!Below(action.folder, relative, path) || !Below(action.backup, relative, saved))
        return action.action == RECORD_TIDY;
    switch (action.action) {
    case RECORD_HELD:
        return !Held(path);
    case RECORD_SET_ASIDE:
        // A folder where the record has a file is not the setup's: it stays.
        if (!IsFile(path))
            return true;
        return MakeParents(saved, TextLength(action.backup)) && MoveFileExW(path, saved, 0);
    case RECORD_UNDO:
        if (IsFile(path) && !IsFile(saved) && !DeleteFileW(path))
            return false;
        // What was there before comes back.
        [[fallthrough]];
    case RECORD_PUT_BACK:
        return !IsFile(saved) || MoveFileExW(saved, path, MOVEFILE_REPLACE_EXISTING);
    case RECORD_TIDY:
        // A folder that is not empty stays, and so do the ones above it.
        for (size_t base = TextLength(action.folder); Parent(path, base) && RemoveDirectoryW(path);) {
        }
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
    int units = length == 0 ? 0
                            : MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, line, length, relative, MAX_PATH - 1);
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
