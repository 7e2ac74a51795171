// Entries under the Uninstall key, in the 32-bit view the remover sees.
#pragma once

#include <windows.h>

#include <string>

// Creates, finds and removes product entries below HKEY_LOCAL_MACHINE. Each open or create passes
// KEY_WOW64_32KEY, so 32-bit and 64-bit callers reach the same 32-bit view. No handle outlives the
// call that opened it.
const wchar_t kUninstallKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

inline bool SetString(HKEY key, const wchar_t* name, const std::wstring& value)
{
    // The size is in bytes and counts the terminating null, which REG_SZ data should include:
    // "Other" is 6 units, so 12 bytes.
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)))
        == ERROR_SUCCESS;
}

// False when any part of the entry could not be written.
inline bool CreateUninstallEntry(const std::wstring& name, const std::wstring& displayName,
                                 const std::wstring& uninstallString, bool withSubkey = false)
{
    HKEY entry;
    std::wstring path = std::wstring(kUninstallKey) + L"\\" + name;
    // An entry that already exists is opened rather than refused, so its other values and subkeys
    // survive a second call.
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, NULL, 0, KEY_ALL_ACCESS | KEY_WOW64_32KEY, NULL, &entry,
                        NULL) != ERROR_SUCCESS)
        return false;
    bool written = SetString(entry, L"DisplayName", displayName) && SetString(entry, L"UninstallString", uninstallString);
    // The subkey gives the entry a child, which a plain, non-recursive key delete would refuse to
    // remove.
    if (withSubkey) {
        HKEY sub;
        bool made = RegCreateKeyExW(entry, L"Parts", 0, NULL, 0, KEY_ALL_ACCESS | KEY_WOW64_32KEY, NULL, &sub, NULL)
            == ERROR_SUCCESS;
        if (made)
            RegCloseKey(sub);
        written = written && made;
    }
    RegCloseKey(entry);
    return written;
}

inline bool UninstallEntryExists(const std::wstring& name)
{
    HKEY entry;
    std::wstring path = std::wstring(kUninstallKey) + L"\\" + name;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ | KEY_WOW64_32KEY, &entry) != ERROR_SUCCESS)
        return false;
    RegCloseKey(entry);
    return true;
}

inline void DeleteUninstallEntry(const std::wstring& name)
{
    HKEY uninstall;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kUninstallKey, 0, KEY_ALL_ACCESS | KEY_WOW64_32KEY, &uninstall)
        != ERROR_SUCCESS)
        return;
    // Removes the entry with its subkeys and values. The result is ignored, so removing an absent
    // entry is harmless.
    RegDeleteTreeW(uninstall, name.c_str());
    RegCloseKey(uninstall);
}
