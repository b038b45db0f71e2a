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

#ifndef SENDORA_LISTINGS_HOST
#error "SENDORA_LISTINGS_HOST must name the listings site"
#endif

// Where the listings come from: read when set, never written back.
const std::array<SettingRow, 5> SourceSettingsTable = {{
    {"ListingsHost", SENDORA_LISTINGS_HOST},
    {"ListingsSource", ""},
    {"XmltvChannels", ""},
    {"Languages", "da,en"},
    {"Zone", ""},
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
    for (const SettingRow& row : SourceSettingsTable)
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

std::vector<std::string> SourceSettingNames() {
    std::vector<std::string> names;
    for (const SettingRow& row : SourceSettingsTable) names.emplace_back(row.name);
    return names;
}

std::string ReadSourceSetting(const std::string& name) {
    std::string value = ReadRegistryText(RegistryRoot::CurrentUser, SettingsKeyText(), name);
    return value.empty() ? DefaultOf(name) : value;
}

bool IsListingsHostName(const std::string& host) {
    auto isNameByte = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
               c == '-' || c == '_';
    };
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    size_t at = 0;
    if (!host.empty() && host[0] == '[') {
        size_t close = host.find(']');
        if (close == std::string::npos || close < 3) return false;
        for (size_t i = 1; i < close; ++i) {
            char c = host[i];
            if (!(isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == ':' || c == '.'))
                return false;
        }
        at = close + 1;
    } else {
        while (at < host.size() && isNameByte(host[at])) ++at;
        if (at == 0) return false;
    }
    if (at == host.size()) return true;
    if (host[at] != ':' || at + 1 == host.size() || host.size() - at - 1 > 5) return false;
    for (size_t i = at + 1; i < host.size(); ++i)
        if (!isDigit(host[i])) return false;
    return true;
}

std::string GetHostSetting(const std::string& name) {
    return ReadRegistryText(RegistryRoot::CurrentUser, HostSettingsKeyText(), name);
}

}  // namespace settings
