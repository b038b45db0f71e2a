// Registry service: text values under HKEY_CURRENT_USER.
#pragma once

#include <string>
#include <vector>

namespace platform {

// Creates (or opens) HKEY_CURRENT_USER\keyPath, creating missing keys along
// the path, and stores `data` with its zero byte as a REG_SZ value. False
// when the key could not be created or the value not stored.
bool RegistryWriteText(const std::string& keyPath, const std::string& name, const std::string& data);

// Name and data of one value of RegistryWriteTexts.
struct RegistryText {
    std::string name;
    std::string data;
};

// Stores every one of `values` under HKEY_CURRENT_USER\keyPath, in order, as
// RegistryWriteText stores one. The settings file takes them in one
// replacement, so that a process beside this one reads all of them or none;
// the registry takes them one at a time. False when one was not stored.
bool RegistryWriteTexts(const std::string& keyPath, const std::vector<RegistryText>& values);

// The value's bytes up to its first zero byte, whatever its type and length;
// the empty text when the key or the value does not exist.
std::string RegistryReadText(const std::string& keyPath, const std::string& name);

// The names of the values under HKEY_CURRENT_USER\keyPath, spelled as the
// store keeps them, each once, in the store's order; empty when the key does
// not exist or cannot be read.
std::vector<std::string> RegistryValueNames(const std::string& keyPath);

// Empty while the store can be read and written; otherwise one line for the
// user saying what is wrong (a settings file that cannot be read or parsed,
// which is then never written), in Windows-1252 like every text inside the
// program. The registry never has one.
std::string SettingsStoreProblem();

}  // namespace platform
