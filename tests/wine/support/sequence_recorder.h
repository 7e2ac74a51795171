// Forced into the remover's sources, after api_recorder.h, for the in-process
// sequence tests: the boxes, registry calls and library loads go through the
// recording wrappers, and wWinMain gets a name a test can call.
#pragma once

#include "sequence_recorder_state.h"

#define wWinMain RecordedRemoverMain
#define MessageBoxW RecordedMessageBoxW
#define RegOpenKeyW RecordedRegOpenKeyW
#define RegOpenKeyExW RecordedRegOpenKeyExW
#define RegDeleteKeyW RecordedRegDeleteKeyW
#define RegDeleteKeyExW RecordedRegDeleteKeyExW
#define RegDeleteTreeW RecordedRegDeleteTreeW
#define RegCloseKey RecordedRegCloseKey
#define LoadLibraryW RecordedLoadLibraryW
#define LoadLibraryExW RecordedLoadLibraryExW
#define GetProcAddress RecordedGetProcAddress
