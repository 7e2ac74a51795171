// Entries under the Uninstall key, in either registry view: the 32-bit one
// the remover's own calls see by default, or the 64-bit one that a 64-bit
// installer writes. On a 32-bit Windows both flags name the one view.
// Set-up helpers say whether they did what was asked, so tests can assert it.
#pragma once

#include <windows.h>

#include <string>

const wchar_t kUninstallKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

const REGSAM kView32 = KEY_WOW64_32KEY;
const REGSAM kView64 = KEY_WOW64_64KEY;

inline bool SetString(HKEY key, const wchar_t* name, const std::wstring& value)
{
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)))
        == ERROR_SUCCESS;
}

inline bool CreateUninstallEntry(const std::wstring& name, const std::wstring& displayName,
                                 const std::wstring& uninstallString, bool withSubkey = false, REGSAM view = kView32)
{
    HKEY entry;
    std::wstring path = std::wstring(kUninstallKey) + L"\\" + name;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, NULL, 0, KEY_ALL_ACCESS | view, NULL, &entry, NULL)
        != ERROR_SUCCESS)
        return false;
    bool made = SetString(entry, L"DisplayName", displayName) && SetString(entry, L"UninstallString", uninstallString);
    if (withSubkey) {
        HKEY sub;
        if (RegCreateKeyExW(entry, L"Parts", 0, NULL, 0, KEY_ALL_ACCESS | view, NULL, &sub, NULL) == ERROR_SUCCESS)
            RegCloseKey(sub);
        else
            made = false;
    }
    RegCloseKey(entry);
    return made;
}

inline bool UninstallEntryExists(const std::wstring& name, REGSAM view = kView32)
{
    HKEY entry;
    std::wstring path = std::wstring(kUninstallKey) + L"\\" + name;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ | view, &entry) != ERROR_SUCCESS)
        return false;
    RegCloseKey(entry);
    return true;
}

// A string value of an entry; false when the entry or the value is missing.
inline bool ReadUninstallValue(const std::wstring& name, const wchar_t* valueName, std::wstring* value,
                               REGSAM view = kView32)
{
    std::wstring path = std::wstring(kUninstallKey) + L"\\" + name;
    wchar_t data[4096];
    DWORD size = sizeof data - sizeof data[0];
    DWORD type = 0;
    HKEY entry;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ | view, &entry) != ERROR_SUCCESS)
        return false;
    LONG result = RegQueryValueExW(entry, valueName, NULL, &type, reinterpret_cast<BYTE*>(data), &size);
    RegCloseKey(entry);
    if (result != ERROR_SUCCESS || type != REG_SZ)
        return false;
    data[size / sizeof data[0]] = 0;
    value->assign(data);
    return true;
}

// True when the entry is gone afterwards (or was never there).
inline bool DeleteUninstallEntry(const std::wstring& name, REGSAM view = kView32)
{
    HKEY uninstall;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kUninstallKey, 0, KEY_ALL_ACCESS | view, &uninstall) == ERROR_SUCCESS) {
        RegDeleteTreeW(uninstall, name.c_str());
        RegCloseKey(uninstall);
    }
    return !UninstallEntryExists(name, view);
}

// A 64-bit Windows has two views; a 32-bit one has one, which both flags name.
inline bool HasTwoRegistryViews()
{
    BOOL wow64 = FALSE;
    return IsWow64Process(GetCurrentProcess(), &wow64) && wow64;
}
