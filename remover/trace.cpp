// The trace build's log writer (see trace.h); never part of the shipped
// remover. The log is opened at the first line and stays open until the
// process ends, which closes it: a line written is on disk whatever follows.
#include "trace.h"

#include "product.h"
#include "text.h"

static HANDLE OpenTraceLog(void)
{
    static HANDLE log = NULL;
    if (log != NULL)
        return log;
    WCHAR path[kLongestText];
    DWORD length = GetTempPathW(kLongestText, path);
    static const WCHAR kLogName[] = UTF16(PRODUCT_NAME "-remover.log");
    if (length == 0 || length >= kLongestText || !AppendText(path, kLongestText, kLogName)) {
        log = INVALID_HANDLE_VALUE;
        return log;
    }
    log = CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    static const WCHAR kByteOrderMark = 0xFEFF;
    DWORD written;
    if (log != INVALID_HANDLE_VALUE)
        WriteFile(log, &kByteOrderMark, sizeof kByteOrderMark, &written, NULL);
    return log;
}

static void WriteUnits(const WCHAR* units, size_t count)
{
    HANDLE log = OpenTraceLog();
    DWORD written;
    if (log != INVALID_HANDLE_VALUE && count > 0)
        WriteFile(log, units, static_cast<DWORD>(count * sizeof(WCHAR)), &written, NULL);
}

// ASCII text widened, a unit at a time.
static void WriteAscii(const char* text)
{
    for (; *text != 0; ++text) {
        WCHAR unit = static_cast<WCHAR>(*text);
        WriteUnits(&unit, 1);
    }
}

void TraceText(const char* what, const WCHAR* text)
{
    WriteAscii(what);
    if (text != NULL) {
        WriteAscii(" ");
        WriteUnits(text, TextLength(text));
    }
    WriteAscii("\r\n");
}

void TraceStatus(const char* what, NTSTATUS status, const WCHAR* name, size_t length)
{
    WCHAR hex[12] = {L' ', L'0', L'x'};
    ULONG value = static_cast<ULONG>(status);
    for (int i = 0; i < 8; ++i)
        hex[3 + i] = L"0123456789ABCDEF"[(value >> (28 - 4 * i)) & 0xF];
    hex[11] = L' ';
    WriteAscii(what);
    WriteUnits(hex, 12);
    WriteUnits(name, length);
    WriteAscii("\r\n");
}
