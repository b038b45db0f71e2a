#include "settings/settings_store.h"

#include <array>
#include <string_view>

#include "platform/registry.h"
#include "settings/category_table.h"

namespace settings {
namespace {

struct SettingRow {
    std::string_view name;
    std::string defaultValue;
};

// Danish letters as Windows-1252 escapes: the bytes are the same whatever
// the compiler's execution character set (clang has UTF-8 only).
// The one table of Sendora's settings and their defaults; the category
// settings, whose default is the empty text, follow from CategoryTable.
const std::array<SettingRow, 9> SettingsTable = {{
    {"Log", "0"},
    {"DefaultString", "%start %program %kategori"},
    {"NoCurrentShow", "Ingen Nuv\xE6rende Udsendelse"},
    {"NoNextShow", "Ingen N\xE6ste Udsendelse"},
    {"NoDescription", "Ingen Beskrivelse"},
    {"ErrorGetProgramID", "Error GetProgramID"},
    {"ProxySetting", "0"},
    {"ProxyCredentials", "1"},
    {"AdvancedDownload", "0"},
}};

// The keys as texts made once: every setting read passes one.
const std::string& SettingsKeyText() {
    static const std::string key = SettingsKey;
    return key;
}

const std::string& HostSettingsKeyText() {
    static const std::string key = HostSettingsKey;
    return key;
}

}  // namespace

void WriteRegistryText(RegistryRoot, const std::string& keyPath, const std::string& name,
                       const std::string& text) {
    if (text.size() <= MaxWrittenLength)
        platform::RegistryWriteText(keyPath, name, text);
    else
        platform::RegistryWriteText(keyPath, name, text.substr(0, MaxWrittenLength));
}

void WriteRegistryTexts(RegistryRoot, const std::string& keyPath, const std::vector<NamedText>& values) {
    std::vector<platform::RegistryText> cut;
    cut.reserve(values.size());
    for (const NamedText& value : values) cut.push_back({value.name, value.text.substr(0, MaxWrittenLength)});
    platform::RegistryWriteTexts(keyPath, cut);
}

std::string ReadRegistryText(RegistryRoot, const std::string& keyPath, const std::string& name) {
    return platform::RegistryReadText(keyPath, name);
}

std::vector<std::string> RegistryValueNames(RegistryRoot, const std::string& keyPath) {
    return platform::RegistryValueNames(keyPath);
}

std::vector<std::string> SettingNames() {
    std::vector<std::string> names;
    for (const SettingRow& row : SettingsTable) names.emplace_back(row.name);
    for (const Category& category : CategoryTable) names.emplace_back(category.name);
    return names;
}

const std::string& DefaultOf(const std::string& name) {
    static const std::string none;
    for (const SettingRow& row : SettingsTable)
        if (row.name == name) return row.defaultValue;
    return none;  // the category settings and unknown names
}

std::string GetSetting(const std::string& name) {
    std::string value = ReadRegistryText(RegistryRoot::CurrentUser, SettingsKeyText(), name);
    if (value.empty()) {
        value = DefaultOf(name);
        WriteRegistryText(RegistryRoot::CurrentUser, SettingsKeyText(), name, value);
    }
    return value;
}

std::string GetHostSetting(const std::string& name) {
    return ReadRegistryText(RegistryRoot::CurrentUser, HostSettingsKeyText(), name);
}

}  // namespace settings
