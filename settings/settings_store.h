// The settings store: text values in the current user's registry.
#pragma once

#include <string>
#include <vector>

namespace settings {

enum class RegistryRoot { CurrentUser };

inline constexpr const char* HostSettingsKey = "Software\\Serious Samurize\\";
inline constexpr const char* SettingsKey = "Software\\Serious Samurize\\Sendora\\";
inline constexpr const char* ProgramIdKey = "Software\\Serious Samurize\\Sendora\\ProgramID\\";

// Longest text a write stores; the rest is cut off.
inline constexpr size_t MaxWrittenLength = 2047;

// Stores `text`, cut to 2047 characters, as a REG_SZ value; failures are
// silent.
void WriteRegistryText(RegistryRoot root, const std::string& keyPath, const std::string& name,
                       const std::string& text);

// Name and text of one value of WriteRegistryTexts.
struct NamedText {
    std::string name;
    std::string text;
};

// Stores every one of `values` as WriteRegistryText stores one, together:
// the settings file of the command takes them in one replacement, so that a
// run beside this one sees all of them or none. Failures are silent.
void WriteRegistryTexts(RegistryRoot root, const std::string& keyPath, const std::vector<NamedText>& values);

// The value's text (any length, up to its first zero byte), or the empty
// text when the key or value is missing or cannot be read.
std::string ReadRegistryText(RegistryRoot root, const std::string& keyPath, const std::string& name);

// The names of the values under the key, spelled as the store keeps them, in
// its order; empty when the key is missing or cannot be read.
std::vector<std::string> RegistryValueNames(RegistryRoot root, const std::string& keyPath);

// The name of every setting under SettingsKey: the table's, in its order,
// then the 22 category settings in theirs.
std::vector<std::string> SettingNames();

// The default of a setting: exact, case-sensitive match on the table of
// settings or the table of source settings; the empty text for a name in
// neither.
const std::string& DefaultOf(const std::string& name);

// The setting under SettingsKey; when it reads empty, its default is written
// back and returned.
std::string GetSetting(const std::string& name);

// The settings of where the listings come from (ListingsHost, ListingsSource,
// XmltvChannels, Languages, Zone), in their table's order. They are read when
// they are there and never written as defaults, so a registry that never had
// them stays as it was.
std::vector<std::string> SourceSettingNames();

// A source setting under SettingsKey, or its default when it reads empty;
// nothing is written.
std::string ReadSourceSetting(const std::string& name);

// True when `host` is a host name or address with an optional ":port" and
// nothing else (letters, digits, ".", "-", "_", one ":" before digits, or an
// IPv6 address in brackets): nothing in it can change the path or the query
// of the addresses built from it.
bool IsListingsHostName(const std::string& host);

// One of the host's own values under HostSettingsKey; never written.
std::string GetHostSetting(const std::string& name);

}  // namespace settings
