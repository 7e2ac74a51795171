// Entries under the Uninstall key, in the 32-bit view the remover sees.
#pragma once

#include <windows.h>

#include <string>

const char kUninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

inline void CreateUninstallEntry(const std::string& name, const std::string& displayName,
                                 const std::string& uninstallString, bool withSubkey = false)
{
    HKEY entry;
    std::string path = std::string(kUninstallKey) + "\\" + name;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, NULL, 0, KEY_ALL_ACCESS | KEY_WOW64_32KEY, NULL,
                        &entry, NULL) != ERROR_SUCCESS)
        return;
    RegSetValueExA(entry, "DisplayName", 0, REG_SZ, reinterpret_cast<const BYTE*>(displayName.c_str()),
                   static_cast<DWORD>(displayName.size() + 1));
    RegSetValueExA(entry, "UninstallString", 0, REG_SZ, reinterpret_cast<const BYTE*>(uninstallString.c_str()),
                   static_cast<DWORD>(uninstallString.size() + 1));
    if (withSubkey) {
        HKEY sub;
        if (RegCreateKeyExA(entry, "Parts", 0, NULL, 0, KEY_ALL_ACCESS | KEY_WOW64_32KEY, NULL, &sub, NULL)
            == ERROR_SUCCESS)
            RegCloseKey(sub);
    }
    RegCloseKey(entry);
}

inline bool UninstallEntryExists(const std::string& name)
{
    HKEY entry;
    std::string path = std::string(kUninstallKey) + "\\" + name;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ | KEY_WOW64_32KEY, &entry) != ERROR_SUCCESS)
        return false;
    RegCloseKey(entry);
    return true;
}

inline void DeleteUninstallEntry(const std::string& name)
{
    HKEY uninstall;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kUninstallKey, 0, KEY_ALL_ACCESS | KEY_WOW64_32KEY, &uninstall)
        != ERROR_SUCCESS)
        return;
    RegDeleteTreeA(uninstall, name.c_str());
    RegCloseKey(uninstall);
}
