#include "tests/windows/support/registry_access.h"

#include <windows.h>
#include <shlwapi.h>

#include <vector>

namespace wintest {

// SHDeleteKeyA removes the key with everything under it, as RegDeleteTreeA
// does, and is there on Windows XP as well.
void ClearRegistry() { SHDeleteKeyA(HKEY_CURRENT_USER, HostKey.c_str()); }

std::optional<RegistryValue> ReadValue(const std::string& key, const std::string& name) {
    HKEY handle = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS) return std::nullopt;
    RegistryValue value;
    DWORD size = 0, type = 0;
    std::optional<RegistryValue> result;
    if (RegQueryValueExA(handle, name.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
        std::vector<char> buffer(size + 1, '\0');
        RegQueryValueExA(handle, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &size);
        value.data = buffer.data();
        value.type = type;
        value.size = size;
        result = value;
    }
    RegCloseKey(handle);
    return result;
}

void WriteText(const std::string& key, const std::string& name, const std::string& data) {
    HKEY handle = nullptr;
    RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &handle, nullptr);
    RegSetValueExA(handle, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                   static_cast<DWORD>(data.size() + 1));
    RegCloseKey(handle);
}

void WriteDword(const std::string& key, const std::string& name, unsigned long data) {
    HKEY handle = nullptr;
    RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &handle, nullptr);
    DWORD value = data;
    RegSetValueExA(handle, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(handle);
}

void DeleteValue(const std::string& key, const std::string& name) {
    HKEY handle = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, KEY_ALL_ACCESS, &handle) != ERROR_SUCCESS) return;
    RegDeleteValueA(handle, name.c_str());
    RegCloseKey(handle);
}

int CountValues(const std::string& key) {
    HKEY handle = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS) return 0;
    DWORD count = 0;
    RegQueryInfoKeyA(handle, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, nullptr, nullptr,
                     nullptr, nullptr);
    RegCloseKey(handle);
    return static_cast<int>(count);
}

void EnableAllCategories() {
    const char* const categories[] = {
        "Alment", "Børn",   "Debat",         "Dokumentar",   "Erhverv", "Erotik",  "Film",    "Forbruger",
        "IT",     "Kultur", "Lotteri",       "Madlavning",   "Musik",   "Nyheder", "Politik", "Quiz",
        "Serier", "Sport",  "Underholdning", "Undervisning", "Ungdom",  "Økonomi"};
    for (const char* category : categories) WriteText(SettingsKey, category, "1");
}

}  // namespace wintest
