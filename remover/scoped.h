// Handles that close themselves, as Chromium's ScopedHandle: each kind of
// handle the remover holds has a tiny owning type that releases it in its
// destructor, so that every early return releases it too. Nothing here calls
// the C runtime or allocates: a destructor is one test and one system call.
#pragma once

#include "nt_file.h"

// Owns one value of a kind that Traits names: its type, the value that holds
// nothing, and the call that releases it. Get() lends it; Take() hands it on,
// leaving nothing to release; Receive() is the field an opening call fills
// where it succeeds, on an owner that holds nothing yet.
template <typename Traits>
class Scoped {
public:
    typedef typename Traits::Type Type;

    Scoped()
        : value(Traits::Empty())
    {
    }
    explicit Scoped(Type opened)
        : value(opened)
    {
    }
    ~Scoped()
    {
        if (IsValid())
            Traits::Close(value);
    }
    Scoped(const Scoped&) = delete;
    Scoped& operator=(const Scoped&) = delete;

    bool IsValid() const { return value != Traits::Empty(); }
    Type Get() const { return value; }
    Type Take()
    {
        Type taken = value;
        value = Traits::Empty();
        return taken;
    }
    Type* Receive() { return &value; }
    void Close()
    {
        if (IsValid())
            Traits::Close(Take());
    }

private:
    Type value;
};

// A handle whose "nothing" is INVALID_HANDLE_VALUE, released by CloseCall.
template <typename Result, Result(WINAPI* CloseCall)(HANDLE)>
struct HandleTraits {
    typedef HANDLE Type;
    static HANDLE Empty() { return INVALID_HANDLE_VALUE; }
    static void Close(HANDLE handle) { CloseCall(handle); }
};
// From NtCreateFile; from CreateFileW; a search from FindFirstFileW.
typedef Scoped<HandleTraits<NTSTATUS, NtClose>> ScopedNtHandle;
typedef Scoped<HandleTraits<BOOL, CloseHandle>> ScopedKernelHandle;
typedef Scoped<HandleTraits<BOOL, FindClose>> ScopedFindHandle;

// An open registry key: RegCloseKey.
struct RegistryKeyTraits {
    typedef HKEY Type;
    static HKEY Empty() { return NULL; }
    static void Close(HKEY key) { RegCloseKey(key); }
};
typedef Scoped<RegistryKeyTraits> ScopedRegistryKey;

// A COM interface pointer: its Release.
template <typename Interface>
struct ComPointerTraits {
    typedef Interface* Type;
    static Interface* Empty() { return NULL; }
    static void Close(Interface* pointer) { pointer->Release(); }
};
template <typename Interface>
using ScopedComPointer = Scoped<ComPointerTraits<Interface>>;

// Memory a COM call handed over, freed with the CoTaskMemFree the remover
// loaded (ole32 is no import of the program).
template <typename Item>
class ScopedTaskMemory {
public:
    typedef void(WINAPI* FreeFunction)(LPVOID);

    explicit ScopedTaskMemory(FreeFunction freeMemory)
        : memory(NULL)
        , free(freeMemory)
    {
    }
    ~ScopedTaskMemory()
    {
        if (memory != NULL)
            free(memory);
    }
    ScopedTaskMemory(const ScopedTaskMemory&) = delete;
    ScopedTaskMemory& operator=(const ScopedTaskMemory&) = delete;

    Item* Get() const { return memory; }
    Item** Receive() { return &memory; }

private:
    Item* memory;
    FreeFunction free;
};

// COM on this thread, undone with the CoUninitialize the remover loaded,
// only where this initialization took: another mode already set on the
// thread still lets COM's objects be made, and needs no undoing.
class ScopedCom {
public:
    typedef HRESULT(WINAPI* InitializeFunction)(LPVOID);
    typedef void(WINAPI* UninitializeFunction)(void);

    ScopedCom(InitializeFunction initialize, UninitializeFunction uninitializeCom)
        : initialized(SUCCEEDED(initialize(NULL)))
        , uninitialize(uninitializeCom)
    {
    }
    ~ScopedCom()
    {
        if (initialized)
            uninitialize();
    }
    ScopedCom(const ScopedCom&) = delete;
    ScopedCom& operator=(const ScopedCom&) = delete;

    bool Initialized() const { return initialized; }

private:
    bool initialized;
    UninitializeFunction uninitialize;
};
