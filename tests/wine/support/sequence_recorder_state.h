// The remover's whole sequence in-process: its message boxes, registry calls
// and library loads recorded by the wrappers in sequence_recorder.cpp, into
// the same list as the walk's file calls (RecordedCalls), so that one list
// shows the order of everything. The boxes are answered from a script, and
// loads or functions can be made to fail.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "api_recorder_state.h"

int WINAPI RecordedMessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT style);
LONG WINAPI RecordedRegOpenKeyW(HKEY root, LPCWSTR path, PHKEY key);
LONG WINAPI RecordedRegOpenKeyExW(HKEY root, LPCWSTR path, DWORD options, REGSAM access, PHKEY key);
LONG WINAPI RecordedRegDeleteKeyW(HKEY key, LPCWSTR name);
LONG WINAPI RecordedRegDeleteKeyExW(HKEY key, LPCWSTR name, REGSAM view, DWORD reserved);
LONG WINAPI RecordedRegDeleteTreeW(HKEY key, LPCWSTR name);
LONG WINAPI RecordedRegCloseKey(HKEY key);
HMODULE WINAPI RecordedLoadLibraryW(LPCWSTR name);
HMODULE WINAPI RecordedLoadLibraryExW(LPCWSTR name, HANDLE file, DWORD flags);
FARPROC WINAPI RecordedGetProcAddress(HMODULE module, LPCSTR name);

// main.cpp's wWinMain, renamed by the forced header.
int WINAPI RecordedRemoverMain(HINSTANCE instance, HINSTANCE previous, LPWSTR folderArgument, int show);

// The recorder's own lines in RecordedCalls(); every other line is one of
// the walk's file calls.
//   "box <style> <caption>|<text>"  style in hex, as MessageBoxW was given it
//   "registry open <key>", "registry delete <key>", "registry close <key>"
//       <key> the full path from its root (HKLM, HKCU, ...), then
//       " view 32" / " view 64" where a view was asked for; " failed" after
//       a call that failed
//   "library load <name>", "library find <name>", with " failed" after a
//       load or a find that gave nothing
const wchar_t kBoxCall[] = L"box ";
const wchar_t kRegistryCall[] = L"registry ";
const wchar_t kLibraryCall[] = L"library ";

struct RecordedBox {
    HWND owner;
    std::wstring text;
    std::wstring caption;
    UINT style;
};

struct SequenceScript {
    // Answers to the boxes in turn; a box beyond them is answered IDCANCEL
    // and counted in unscripted.
    std::vector<int> answers;
    // Libraries whose load fails (the file name, compared case-insensitively,
    // with or without ".dll"), and functions that are not found.
    std::vector<std::wstring> failingLibraries;
    std::vector<std::string> missingFunctions;
    // Shell folders named otherwise: SHGetFolderPathW gives these paths for
    // their numbers (CSIDL_..., flags aside) and asks the shell for the rest.
    std::vector<std::pair<int, std::wstring>> shellFolders;
    // A folder the known-folder manager lists after all of the system's, as
    // one a program registers (the manager made is counted either way).
    std::wstring lastKnownFolder;
    // Called with each box and registry line before the call is made, so a
    // test can look at the state at that moment.
    std::function<void(const std::wstring& call)> beforeCall;

    std::vector<RecordedBox> boxes;
    int unscripted = 0;
};
SequenceScript& Script();

// Known-folder managers made (CoCreateInstance of CLSID_KnownFolderManager)
// since a test set it to 0: the remover lists the known folders once with each.
int& KnownFolderEnumerations();
