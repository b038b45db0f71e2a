// Direct access to the real (Wine) registry under HKEY_CURRENT_USER, to set
// up and check what the plug-in stores.
#pragma once

#include <optional>
#include <string>

namespace wintest {

inline const std::string HostKey = "Software\\Serious Samurize";
inline const std::string SettingsKey = "Software\\Serious Samurize\\Sendora";
inline const std::string ProgramIdKey = "Software\\Serious Samurize\\Sendora\\ProgramID";

// Removes the host's key with everything below it.
void ClearRegistry();

// The value's data and type, or nothing when it is missing.
struct RegistryValue {
    std::string data;  // up to the first zero byte
    unsigned long type = 0;
    unsigned long size = 0;  // bytes stored, the zero byte included
};
std::optional<RegistryValue> ReadValue(const std::string& key, const std::string& name);

void WriteText(const std::string& key, const std::string& name, const std::string& data);
void WriteDword(const std::string& key, const std::string& name, unsigned long data);
void DeleteValue(const std::string& key, const std::string& name);
int CountValues(const std::string& key);

// Turns every one of the 22 programme categories on ("1").
void EnableAllCategories();

}  // namespace wintest
