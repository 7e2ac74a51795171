// The recording wrappers' state and declarations, for the tests and for the
// wrappers themselves.
#pragma once

#include "nt_file.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

extern "C" NTSTATUS NTAPI NtQueryDirectoryFile(HANDLE, HANDLE, PVOID, PVOID, PIO_STATUS_BLOCK, PVOID, ULONG,
                                               FILE_INFORMATION_CLASS, BOOLEAN, PUNICODE_STRING, BOOLEAN);

// C names, as the system's own declarations of the calls they stand for.
extern "C" {
NTSTATUS NTAPI RecordedNtCreateFile(PHANDLE handle, ACCESS_MASK access, POBJECT_ATTRIBUTES attributes,
                                    PIO_STATUS_BLOCK io, PLARGE_INTEGER allocation, ULONG fileAttributes, ULONG share,
                                    ULONG disposition, ULONG options, PVOID ea, ULONG eaLength);
NTSTATUS NTAPI RecordedNtQueryDirectoryFile(HANDLE folder, HANDLE event, PVOID apc, PVOID apcContext,
                                            PIO_STATUS_BLOCK io, PVOID buffer, ULONG length,
                                            FILE_INFORMATION_CLASS informationClass, BOOLEAN singleEntry,
                                            PUNICODE_STRING fileName, BOOLEAN restart);
NTSTATUS NTAPI RecordedNtQueryInformationFile(HANDLE handle, PIO_STATUS_BLOCK io, PVOID buffer, ULONG length,
                                              FILE_INFORMATION_CLASS informationClass);
NTSTATUS NTAPI RecordedNtSetInformationFile(HANDLE handle, PIO_STATUS_BLOCK io, PVOID buffer, ULONG length,
                                            FILE_INFORMATION_CLASS informationClass);
NTSTATUS NTAPI RecordedNtQueryVolumeInformationFile(HANDLE handle, PIO_STATUS_BLOCK io, PVOID buffer, ULONG length,
                                                    FS_INFORMATION_CLASS informationClass);
NTSTATUS NTAPI RecordedNtClose(HANDLE handle);
NTSTATUS NTAPI RecordedNtQueryObject(HANDLE handle, OBJECT_INFORMATION_CLASS informationClass, PVOID buffer,
                                     ULONG length, PULONG returned);
DWORD WINAPI RecordedGetFinalPathNameByHandleW(HANDLE handle, LPWSTR path, DWORD capacity, DWORD flags);
HANDLE WINAPI RecordedCreateFileW(LPCWSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                                  DWORD disposition, DWORD flags, HANDLE templateFile);
BOOL WINAPI RecordedCloseHandle(HANDLE handle);
BOOL WINAPI RecordedGetFileInformationByHandle(HANDLE handle, LPBY_HANDLE_FILE_INFORMATION information);
UINT WINAPI RecordedGetDriveTypeW(LPCWSTR root);
}

// One line a call of the ntdll file calls (CreateFileW and CloseHandle are
// recorded only where the simulation answers them), naming the path it acted on: "open <path>", "list <path>"
// (a listing started from its first entry), "delete <path>" (a delete
// disposition set), "close <path>", with " failed" after a call that failed.
// An open that deletes on close is an open and a delete.
// The system's answers that it has no POSIX delete, or not the listing class
// asked for, are not recorded.
std::vector<std::wstring>& RecordedCalls();
// Every CreateFileW by the path it was given, simulated or not, since a test cleared it.
std::map<std::wstring, int>& OpensByPath();
// Handles that the walk opened and has not closed yet.
int& OpenHandles();
// Gives a handle the path its records name; the walk's own opens are named
// after the folder they were opened in.
void NameRecordedHandle(HANDLE handle, const std::wstring& path);
// Called with the path of every open, just before it is made.
std::function<void(const std::wstring& path)>& BeforeEachOpen();
// Called with the path of every real open that succeeded, just after it: a
// race can be made exact there.
std::function<void(const std::wstring& path)>& AfterEachOpen();
// Called before every simulated call, with its kind and the path it acts on
// ("open <path>", "list <path>", "query <path>", "set <path>", "close <path>";
// a listing that goes on is "list" too): a swap can happen at any call.
std::function<void(const std::wstring& call)>& BeforeEachCall();

// A simulated file system in place of the real one, for trees that no real
// file system can hold (names with separators, thousands of levels) and for
// faults at chosen calls. Node 0 is the root folder, whose handle
// SimulatedRoot() gives the walk; an open of its NT path ("\??\S:\root")
// gives one too, so that the remover opens a folder inside it as its own.
struct SimulatedNode {
    enum Kind { FOLDER, FILE, LINK } kind = FOLDER;
    std::wstring name;
    size_t parent = 0;
    ULONGLONG id = 0;          // listed and reported identity; 0: the file system gives none
    ULONGLONG idHigh = 0;      // the upper half of a 128-bit identity, where the file system has them
    ULONG reparseTag = 0;      // a folder's or file's own reparse point (cloud files...), or a link's tag
    ULONG listedTag = 0;       // when set, the tag the listing shows in place of reparseTag
    bool listedPlain = false;  // a link listed as the plain file or folder it leads to, as Wine lists file links
    std::wstring finalPath;    // when set, the final path every handle on this node reads
    std::wstring shortName;    // an 8.3 short name, listed (class 37) and opened by as NTFS does
    ULONGLONG listedId = 0;    // when set, the id the listing shows: the name lists another object now
    // Held by another holder that lets go this many simulated calls after the
    // delete is pending (0: one that never lets go, while heldOpen).
    size_t releasedAfterCalls = 0;
    size_t target = 0;           // a link's target node
    bool undeletable = false;    // read-only: every delete disposition fails
    bool inUse = false;          // held by another without sharing deletion: opens asking for DELETE fail
    bool heldOpen = false;       // held by another that shares deletion: a classic delete waits for it
    bool denied = false;         // no right to delete: opens asking for DELETE are refused
    bool deletePending = false;  // deleted, but listed until the other holder lets go; opens fail
    bool gone = false;
    // A folder whose names differ by case, as Windows 10 keeps one with
    // FILE_CS_FLAG_CASE_SENSITIVE_DIR set: every open in it matches the name
    // case for case, whatever OBJ_CASE_INSENSITIVE says.
    bool caseSensitive = false;
    size_t depth = 0;              // levels below the root
    std::vector<size_t> children;  // in name order (in the order written where the volume lists so)
};
struct SimulatedFileSystem {
    bool on = false;
    // The simulated tree lies at rootPath among the real files: only opens by
    // a path at or below rootPath (CreateFileW, or NtCreateFile without a
    // folder), opens relative to simulated folders, and calls on the handles
    // they give are simulated; every other call reaches the real system.
    bool mounted = false;
    bool record = true;                    // off for trees too large to record
    bool opensFollowLinks = false;         // as Wine: a link opened is its target
    bool opensLastOfEqualNames = false;    // of entries listed under one name, an open reaches the last
    bool linksListTargetIdentity = false;  // as Wine: a link is listed with its target's identity
    bool opensDeletePending = false;       // as Wine: a name whose delete waits for a holder still opens
    bool hasPosixDelete = false;           // as Windows 10: else the Ex class answers posixAnswer
    NTSTATUS posixAnswer = STATUS_INVALID_INFO_CLASS;
    // As FAT: a folder lists its entries in the order they were written, and
    // a new entry takes the first slot a deleted one left.
    bool listsInOrderWritten = false;
    // As Windows while obcaseinsensitive is 1 (its default): every open
    // ignores case, outside case-sensitive folders; else OBJ_CASE_INSENSITIVE decides.
    bool foldsEveryName = false;
    bool hasWideIds = false;  // 128-bit identities: listing class 60 and FileIdInformation
    // Where set, FileIdInformation answers this (a filter or server that lists class 60 without it).
    NTSTATUS fileIdInformationAnswer = 0;
    // A listing's end answered as a success that wrote nothing (IoStatusBlock.Information 0).
    bool endsWithNoBytes = false;
    // A volume with no DOS name (a RAM disk, WinFsp, a drive lettered by
    // DefineDosDevice): GetFinalPathNameByHandleW with VOLUME_NAME_DOS fails
    // with ERROR_PATH_NOT_FOUND, VOLUME_NAME_NT gives ntVolume plus the path
    // below the drive; noNtName: that fails too.
    bool noDosName = false;
    bool noNtName = false;
    std::wstring ntVolume = L"\\Device\\ImDisk0";
    // When set, the id the folder above the root lists the root's name with:
    // the root's name there leads to another object now.
    ULONGLONG aboveListsRootWithId = 0;
    // Holders that let go at a call: the node, and the call's number.
    std::vector<std::pair<size_t, size_t>> releases;
    // The volume's answer to FileFsAttributeInformation: its status, and
    // whether it says it has the POSIX delete (by default: as it has).
    NTSTATUS volumeStatus = 0;
    int volumeSaysPosix = -1;  // -1: as hasPosixDelete; 0 or 1
    size_t posixAttempts = 0;  // calls with the POSIX delete class, whatever they answered
    std::wstring rootPath = L"\\\\?\\S:\\root";
    std::vector<SimulatedNode> nodes;  // listed by name within each folder
    size_t deepestOpened = 0;          // levels below the root
    size_t deleted = 0;
    const char* stackTop = NULL;  // the walk's caller's stack
    size_t stackUsed = 0;         // the most the walk used below it, in bytes
    // What the walk reached, by node: every object an open gave it with
    // DELETE access, every object it asked to delete (whether or not that
    // went), every folder listed.
    std::vector<size_t> openedForDeletion;
    std::vector<size_t> deletionsAsked;
    std::vector<size_t> listedFolders;
    std::vector<size_t> listingEnds;  // the last entry of each listing that the next entry did not fit in
    // Calls made, simulated or (opens and listings) real; past the budget
    // they fail, so that a walk that would not end does.
    size_t calls = 0;
    size_t callBudget = static_cast<size_t>(-1);
};
SimulatedFileSystem& Simulation();
// The parent of a node outside the walked tree: no folder of it lists the node.
const size_t kOutsideTheTree = static_cast<size_t>(-1);
HANDLE SimulatedRoot();
// Adds a node below parent (or outside the tree, at "\\?\S:\<name>"); returns
// its index. Identities are given in order.
size_t AddSimulatedNode(SimulatedNode::Kind kind, size_t parent, const std::wstring& name);
// Gives a node another name in its folder, keeping the folder's name order.
void RenameSimulatedNode(size_t node, const std::wstring& name);
// The path a node has now, as the simulated final path gives it.
std::wstring SimulatedPathOf(size_t node);

// A drive that is a share of another one, as a drive mapped to "\\server\c$"
// is on Windows: a handle opened through it gives its final path on the share
// ("\\?\UNC\server\c$\..."; with VOLUME_NAME_NT "\Device\Mup\server\c$\...")
// while the same objects opened through the other drive keep their own, so
// that only their file identities tell that both are one. Handles are known
// by the path they were opened with (CreateFileW, NtCreateFile). Off while
// drive is empty.
struct SharedDrive {
    std::wstring drive;  // "S:"
    std::wstring share;  // "server\c$"
};
SharedDrive& DriveSharedAs();

// A drive or share whose answers a test scripts: GetDriveTypeW gives type for
// its root, and every open of a path on it (CreateFileW, NtCreateFile without
// a folder, in any of the forms "R:\...", "\\?\R:\...", "\??\R:\...",
// "\\?\UNC\server\share\...") is counted by the path it was given, then
// answered as answer says. Off while ScriptedDrives() is empty; a drive not
// listed is asked of the system.
struct ScriptedDrive {
    enum Answer {
        ANSWERS,    // the open goes on as any other (to a mounted simulated tree there, say)
        NO_MEDIUM,  // a removable or optical drive with nothing in it
        NO_SERVER,  // a share whose server cannot be reached
        EMPTY,      // a medium in the drive, and nothing on it
    };
    std::wstring root;  // "R:\", or "\\server\share\"
    UINT type = DRIVE_REMOVABLE;
    Answer answer = ANSWERS;
    std::map<std::wstring, int> createFileOpens;
    std::map<std::wstring, int> ntCreateFileOpens;
};
std::vector<ScriptedDrive>& ScriptedDrives();
