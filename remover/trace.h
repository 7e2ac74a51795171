// The trace build's log (./build trace): every decision the remover makes,
// written to %TEMP%\Quorvane-remover.log (UTF-16LE with a byte-order mark)
// for a user to send. Compiled in only where QUORVANE_TRACE is defined, as
// NSIS's NSIS_CONFIG_LOG: elsewhere each TRACE_ line is nothing, so that the
// shipped remover's bytes are those of sources without them
// (tests/artifacts/check-trace-off.sh). Each TRACE_ use stays on one line.
#pragma once

#ifdef QUORVANE_TRACE
#include "nt_file.h"

// One line: what, a blank and text (may be NULL).
void TraceText(const char* what, const WCHAR* text);
// One line: what, the status in hex, and the counted name.
void TraceStatus(const char* what, NTSTATUS status, const WCHAR* name, size_t length);

#define TRACE_TEXT(what, text) TraceText(what, text)
#define TRACE_STATUS(what, status, name, length) TraceStatus(what, status, name, length)
#else
#define TRACE_TEXT(what, text) ((void)0)
#define TRACE_STATUS(what, status, name, length) ((void)0)
#endif
