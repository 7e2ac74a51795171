// The real calls behind the sequence wrappers; built without the forced
// headers, so the names here are the system's own.
#include <windows.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <algorithm>
#include <cwctype>
#include <map>
#include <string>

#include "sequence_recorder_state.h"

// Stands in for message box, registry and library calls, noting each as a line of text in one
// shared list before it is carried out and adding " failed" to that line afterwards. Boxes are
// never shown: their answers come from the shared script, which can also make libraries or
// functions appear missing and supply shell folders. Opening a key stores its path, which later
// deletions and the close use for their own lines. RecordedGetProcAddress hands out replacements
// for two functions and keeps the real pointers, so those replacements depend on the lookup having
// come first.
SequenceScript& Script()
{
    static SequenceScript script;
    return script;
}

// The hook runs before the line is added, so it sees the list as it stood before this call, and
// the real call has not happened yet.
static void Record(const std::wstring& call)
{
    if (Script().beforeCall)
        Script().beforeCall(call);
    RecordedCalls().push_back(call);
}

// Changes the last line of the list, so a wrapper must call it after its own Record with nothing
// else recorded in between.
static void MarkFailed(bool failed)
{
    if (failed)
        RecordedCalls().back() += L" failed";
}

// Open keys by the path they were opened with, so that a deletion below one
// is recorded with its full path.
static std::map<HKEY, std::wstring>& KeyPaths()
{
    static std::map<HKEY, std::wstring> paths;
    return paths;
}

// The predefined roots are recognised by their handle values, as no open call puts them in the
// map. A key opened by other means is shown by number: handle 0x44 gives "<key 68>".
static std::wstring KeyPath(HKEY key)
{
    if (key == HKEY_LOCAL_MACHINE)
        return L"HKLM";
    if (key == HKEY_CURRENT_USER)
        return L"HKCU";
    if (key == HKEY_CLASSES_ROOT)
        return L"HKCR";
    if (key == HKEY_USERS)
        return L"HKU";
    auto known = KeyPaths().find(key);
    return known != KeyPaths().end() ? known->second
                                     : L"<key " + std::to_wstring(reinterpret_cast<ULONG_PTR>(key)) + L">";
}

// A null or empty path means the key itself and adds no backslash. If a key was opened as HKCU and
// "Software", the name "X" below it gives "HKCU\Software\X".
static std::wstring Below(HKEY key, LPCWSTR path)
{
    return path && *path ? KeyPath(key) + L"\\" + path : KeyPath(key);
}

// Without either flag nothing is added, so a call that names no view can be told from one that
// asks for 32 or 64.
static std::wstring View(REGSAM access)
{
    return (access & KEY_WOW64_32KEY) ? L" view 32" : (access & KEY_WOW64_64KEY) ? L" view 64" : L"";
}

int WINAPI RecordedMessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT style)
{
    // Eight hex digits and the terminator fit in 16. MB_YESNO with MB_ICONQUESTION, 0x24, is
    // written as "00000024".
    wchar_t hex[16];
    wsprintfW(hex, L"%08x", style);
    std::wstring shownText = text ? text : L"", shownCaption = caption ? caption : L"";
    Record(kBoxCall + std::wstring(hex) + L" " + shownCaption + L"|" + shownText);
    SequenceScript& script = Script();
    script.boxes.push_back({owner, shownText, shownCaption, style});
    // The box is already in the list, so its number is the size. With two answers, the second box
    // compares 2 > 2 and takes answers[1]; a third compares 3 > 2, is counted as unscripted and
    // gets IDCANCEL.
    if (script.boxes.size() > script.answers.size()) {
        ++script.unscripted;
        return IDCANCEL;
    }
    return script.answers[script.boxes.size() - 1];
}

LONG WINAPI RecordedRegOpenKeyW(HKEY root, LPCWSTR path, PHKEY key)
{
    Record(L"registry open " + Below(root, path));
    LONG result = RegOpenKeyW(root, path, key);
    MarkFailed(result != ERROR_SUCCESS);
    // Only a successful open gives a handle worth remembering; after a failure *key must not be
    // used.
    if (result == ERROR_SUCCESS)
        KeyPaths()[*key] = Below(root, path);
    return result;
}

LONG WINAPI RecordedRegOpenKeyExW(HKEY root, LPCWSTR path, DWORD options, REGSAM access, PHKEY key)
{
    Record(L"registry open " + Below(root, path) + View(access));
    LONG result = RegOpenKeyExW(root, path, options, access, key);
    MarkFailed(result != ERROR_SUCCESS);
    // The path is kept without the view, so a later deletion below this key shows a view only when
    // that call names one itself.
    if (result == ERROR_SUCCESS)
        KeyPaths()[*key] = Below(root, path);
    return result;
}

LONG WINAPI RecordedRegDeleteKeyW(HKEY key, LPCWSTR name)
{
    Record(L"registry delete " + Below(key, name));
    LONG result = RegDeleteKeyW(key, name);
    MarkFailed(result != ERROR_SUCCESS);
    return result;
}

LONG WINAPI RecordedRegDeleteKeyExW(HKEY key, LPCWSTR name, REGSAM view, DWORD reserved)
{
    Record(L"registry delete " + Below(key, name) + View(view));
    LONG result = RegDeleteKeyExW(key, name, view, reserved);
    MarkFailed(result != ERROR_SUCCESS);
    return result;
}

LONG WINAPI RecordedRegDeleteTreeW(HKEY key, LPCWSTR name)
{
    // The suffix tells this call from a plain key deletion, which fails on a key that still has
    // subkeys.
    Record(L"registry delete " + Below(key, name) + L" tree");
    LONG result = RegDeleteTreeW(key, name);
    MarkFailed(result != ERROR_SUCCESS);
    return result;
}

LONG WINAPI RecordedRegCloseKey(HKEY key)
{
    // The path has to be read before the entry is erased. The erase is needed because the system
    // may give the same handle value to another key later, which would then be recorded under the
    // old path.
    Record(L"registry close " + KeyPath(key));
    KeyPaths().erase(key);
    LONG result = RegCloseKey(key);
    MarkFailed(result != ERROR_SUCCESS);
    return result;
}

// "C:\windows\system32\SHELL32.dll" and "shell32" name the same library.
static bool NamesLibrary(const std::wstring& name, const std::wstring& library)
{
    // For "C:\windows\system32\SHELL32.dll" the last separator is at index 19, so the name from
    // index 20 on is kept; without a separator the whole name is.
    std::wstring file =
        name.substr(name.find_last_of(L"\\/") == std::wstring::npos ? 0 : name.find_last_of(L"\\/") + 1);
    // Only the requested name loses its folder, so a library in the script has to be given without
    // one; case and ".dll" do not matter for either.
    std::wstring bare = library;
    for (std::wstring* text : {&file, &bare}) {
        for (wchar_t& unit : *text)
            unit = static_cast<wchar_t>(towlower(unit));
        if (text->size() > 4 && text->compare(text->size() - 4, 4, L".dll") == 0)
            text->resize(text->size() - 4);
    }
    return file == bare;
}

static bool LoadFails(LPCWSTR name)
{
    for (const std::wstring& library : Script().failingLibraries) {
        if (name && NamesLibrary(name, library))
            return true;
    }
    return false;
}

HMODULE WINAPI RecordedLoadLibraryW(LPCWSTR name)
{
    Record(L"library load " + std::wstring(name ? name : L""));
    HMODULE module = NULL;
    // The loader is not called at all, so the caller sees a null module with the error code of a
    // missing library, even if the library is already loaded.
    if (LoadFails(name))
        SetLastError(ERROR_MOD_NOT_FOUND);
    else
        module = LoadLibraryW(name);
    MarkFailed(module == NULL);
    return module;
}

HMODULE WINAPI RecordedLoadLibraryExW(LPCWSTR name, HANDLE file, DWORD flags)
{
    Record(L"library load " + std::wstring(name ? name : L""));
    HMODULE module = NULL;
    if (LoadFails(name))
        SetLastError(ERROR_MOD_NOT_FOUND);
    else
        module = LoadLibraryExW(name, file, flags);
    MarkFailed(module == NULL);
    return module;
}

typedef HRESULT(WINAPI* GetFolderPathFunction)(HWND, int, HANDLE, DWORD, LPWSTR);

static GetFolderPathFunction& ShellsGetFolderPath()
{
    static GetFolderPathFunction function = NULL;
    return function;
}

// SHGetFolderPathW with the script's folders in place of the shell's.
static HRESULT WINAPI ScriptedGetFolderPath(HWND owner, int folder, HANDLE token, DWORD flags, LPWSTR path)
{
    for (const std::pair<int, std::wstring>& named : Script().shellFolders) {
        // The flags in the high bits are masked off first: CSIDL_PROGRAMS with CSIDL_FLAG_CREATE
        // is 0x8002 and still matches 0x0002. A scripted folder of MAX_PATH characters or more
        // would not fit the caller's buffer with its terminator, so the shell is asked instead.
        if (named.first == (folder & ~CSIDL_FLAG_MASK) && named.second.size() < MAX_PATH) {
            lstrcpynW(path, named.second.c_str(), MAX_PATH);
            return S_OK;
        }
    }
    // The pointer is set by RecordedGetProcAddress before this function is handed out, so it is
    // not null here.
    return ShellsGetFolderPath()(owner, folder, token, flags, path);
}

typedef HRESULT(WINAPI* CreateInstanceFunction)(REFCLSID, LPUNKNOWN, DWORD, REFIID, LPVOID*);

static CreateInstanceFunction& ComsCreateInstance()
{
    static CreateInstanceFunction function = NULL;
    return function;
}

// A known folder of a program's own, as a program registers one: only its
// path is asked for.
static const GUID kScriptedFolderId = {0x51a7c0de, 0x2027, 0x4b1e, {0x9a, 0x27, 0x51, 0x0c, 0x0d, 0xe0, 0x00, 0x27}};

class ScriptedKnownFolder : public IKnownFolder {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override
    {
        *object = NULL;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // The count is copied because the member no longer exists after delete this.
        ULONG left = --references_;
        if (left == 0)
            delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE GetId(KNOWNFOLDERID* id) override
    {
        *id = kScriptedFolderId;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetCategory(KF_CATEGORY* category) override
    {
        *category = KF_CATEGORY_PERUSER;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetShellItem(DWORD, REFIID, void**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetPath(DWORD, LPWSTR* path) override
    {
        // Read from the script at each call, not when the object was made. The copy is allocated
        // with room for the terminator, and the caller frees it with CoTaskMemFree.
        const std::wstring& folder = Script().lastKnownFolder;
        *path = static_cast<LPWSTR>(CoTaskMemAlloc((folder.size() + 1) * sizeof(wchar_t)));
        lstrcpyW(*path, folder.c_str());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetPath(DWORD, LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDList(DWORD, PIDLIST_ABSOLUTE*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetFolderType(FOLDERTYPEID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetRedirectionCapabilities(KF_REDIRECTION_CAPABILITIES*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetFolderDefinition(KNOWNFOLDER_DEFINITION*) override { return E_NOTIMPL; }

private:
    // Starts at 1 for the reference that the caller of GetFolder receives; its Release deletes the
    // object.
    ULONG references_ = 1;
};

// The system's manager with the script's folder listed after all of its own.
class ScriptedFolderManager : public IKnownFolderManager {
public:
    // Takes over the caller's reference to the system's manager without an AddRef and gives it up
    // in the last Release, so whoever wraps a manager must not release it too.
    explicit ScriptedFolderManager(IKnownFolderManager* system)
        : system_(system)
    {
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override
    {
        *object = NULL;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        ULONG left = --references_;
        if (left == 0) {
            system_->Release();
            delete this;
        }
        return left;
    }
    HRESULT STDMETHODCALLTYPE FolderIdFromCsidl(int csidl, KNOWNFOLDERID* id) override
    {
        return system_->FolderIdFromCsidl(csidl, id);
    }
    HRESULT STDMETHODCALLTYPE FolderIdToCsidl(REFKNOWNFOLDERID id, int* csidl) override
    {
        return system_->FolderIdToCsidl(id, csidl);
    }
    HRESULT STDMETHODCALLTYPE GetFolderIds(KNOWNFOLDERID** ids, UINT* count) override
    {
        KNOWNFOLDERID* own = NULL;
        UINT ownCount = 0;
        HRESULT result = system_->GetFolderIds(&own, &ownCount);
        // On failure nothing has been written to ids or count.
        if (result != S_OK)
            return result;
        *ids = static_cast<KNOWNFOLDERID*>(CoTaskMemAlloc((ownCount + 1) * sizeof(KNOWNFOLDERID)));
        // With 3 folders of the system's, 4 ids are allocated, the scripted one goes to index 3
        // and the count becomes 4. The system's own list is then freed, while the new one belongs
        // to the caller.
        std::copy(own, own + ownCount, *ids);
        (*ids)[ownCount] = kScriptedFolderId;
        *count = ownCount + 1;
        CoTaskMemFree(own);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetFolder(REFKNOWNFOLDERID id, IKnownFolder** folder) override
    {
        // The system does not know this id, so it has to be caught before the call is passed on.
        if (IsEqualGUID(id, kScriptedFolderId)) {
            *folder = new ScriptedKnownFolder;
            return S_OK;
        }
        return system_->GetFolder(id, folder);
    }
    HRESULT STDMETHODCALLTYPE GetFolderByName(LPCWSTR, IKnownFolder**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE RegisterFolder(REFKNOWNFOLDERID, const KNOWNFOLDER_DEFINITION*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE UnregisterFolder(REFKNOWNFOLDERID) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE FindFolderFromPath(LPCWSTR, FFFP_MODE, IKnownFolder**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE FindFolderFromIDList(PCIDLIST_ABSOLUTE, IKnownFolder**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Redirect(REFKNOWNFOLDERID, HWND, KF_REDIRECT_FLAGS, LPCWSTR, UINT, const KNOWNFOLDERID*,
                                       LPWSTR*) override
    {
        return E_NOTIMPL;
    }

private:
    IKnownFolderManager* system_;
    ULONG references_ = 1;
};

// CoCreateInstance, counting the known-folder managers made: one a listing of
// the known folders; with Script().lastKnownFolder, the manager lists it last.
static HRESULT WINAPI CountedCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD context, REFIID iid, LPVOID* object)
{
    static const CLSID kKnownFolderManager = {0x4df0c730,
                                              0xdf9d,
                                              0x4ae3,
                                              {0x91, 0x53, 0xaa, 0x6b, 0x82, 0xe9, 0x79, 0x5a}};
    // Objects of other classes are made as asked, neither counted nor wrapped.
    if (!IsEqualCLSID(clsid, kKnownFolderManager))
        return ComsCreateInstance()(clsid, outer, context, iid, object);
    // Counted before the creation, so an attempt that fails counts as well.
    ++KnownFolderEnumerations();
    HRESULT result = ComsCreateInstance()(clsid, outer, context, iid, object);
    // The cast takes the object to be an IKnownFolderManager, so iid must have asked for that
    // interface. The wrapper replaces the pointer and now owns the reference to the real manager.
    if (result == S_OK && *object != NULL && !Script().lastKnownFolder.empty())
        *object =
            static_cast<IKnownFolderManager*>(new ScriptedFolderManager(static_cast<IKnownFolderManager*>(*object)));
    return result;
}

// Returned by reference, so a test can set it back to 0 between runs.
int& KnownFolderEnumerations()
{
    static int count = 0;
    return count;
}

FARPROC WINAPI RecordedGetProcAddress(HMODULE module, LPCSTR name)
{
    // A name whose high word is zero is an ordinal.
    bool byOrdinal = (reinterpret_cast<ULONG_PTR>(name) >> 16) == 0;
    // An ordinal is a number, not a pointer to text, so it must not be read as a string: 680 is
    // recorded as "#680". The later comparisons test byOrdinal first for the same reason.
    std::string shown = byOrdinal ? "#" + std::to_string(reinterpret_cast<ULONG_PTR>(name)) : std::string(name);
    Record(L"library find " + std::wstring(shown.begin(), shown.end()));
    FARPROC function = NULL;
    bool missing = false;
    for (const std::string& absent : Script().missingFunctions)
        missing = missing || (!byOrdinal && absent == name);
    if (missing)
        SetLastError(ERROR_PROC_NOT_FOUND);
    else
        function = GetProcAddress(module, name);
    // Decided at the moment of the lookup: folders scripted after it have no effect on a pointer
    // already handed out.
    if (function != NULL && !byOrdinal && lstrcmpA(name, "SHGetFolderPathW") == 0 && !Script().shellFolders.empty()) {
        ShellsGetFolderPath() = reinterpret_cast<GetFolderPathFunction>(function);
        function = reinterpret_cast<FARPROC>(ScriptedGetFolderPath);
    }
    // Replaced even when no extra folder is scripted, because the managers are counted in every
    // case.
    if (function != NULL && !byOrdinal && lstrcmpA(name, "CoCreateInstance") == 0) {
        ComsCreateInstance() = reinterpret_cast<CreateInstanceFunction>(function);
        function = reinterpret_cast<FARPROC>(CountedCreateInstance);
    }
    MarkFailed(function == NULL);
    return function;
}
