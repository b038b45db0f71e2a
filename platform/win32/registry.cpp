#include "platform/registry.h"

#include <vector>

#include "platform/win32/handles.h"

namespace platform {
namespace {

// Key paths are kept with a trailing backslash; the registry API wants none.
std::string WithoutTrailingBackslash(std::string path) {
    while (!path.empty() && path.back() == '\\') path.pop_back();
    return path;
}

}  // namespace

bool RegistryWriteText(const std::string& keyPath, const std::string& name, const std::string& data) {
    win32::UniqueKey key;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, WithoutTrailingBackslash(keyPath).c_str(), 0, nullptr,
                        REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, key.Receive(),
                        nullptr) != ERROR_SUCCESS)
        return false;
    std::string stored = data.substr(0, data.find('\0'));
    return RegSetValueExA(key.Get(), name.c_str(), 0, REG_SZ,
                          reinterpret_cast<const BYTE*>(stored.c_str()),
                          static_cast<DWORD>(stored.size() + 1)) == ERROR_SUCCESS;
}

bool RegistryWriteTexts(const std::string& keyPath, const std::vector<RegistryText>& values) {
    bool all = true;
    for (const RegistryText& value : values) all &= RegistryWriteText(keyPath, value.name, value.data);
    return all;
}

std::string RegistryReadText(const std::string& keyPath, const std::string& name) {
    win32::UniqueKey key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, WithoutTrailingBackslash(keyPath).c_str(), 0, KEY_ALL_ACCESS,
                      key.Receive()) != ERROR_SUCCESS)
        return {};
    // A query into a buffer that is too small returns ERROR_MORE_DATA and
    // leaves the buffer untouched, so ask for the size first; retry while
    // the value grows between the two calls.
    for (int attempt = 0; attempt < 4; ++attempt) {
        DWORD size = 0;
        if (RegQueryValueExA(key.Get(), name.c_str(), nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS)
            return {};
        std::vector<char> buffer(size + 1, '\0');
        DWORD got = size;
        LONG result = RegQueryValueExA(key.Get(), name.c_str(), nullptr, nullptr,
                                       reinterpret_cast<BYTE*>(buffer.data()), &got);
        if (result == ERROR_MORE_DATA) continue;
        if (result != ERROR_SUCCESS) return {};
        return std::string(buffer.data());  // up to the first zero byte, whatever the type
    }
    return {};
}

std::vector<std::string> RegistryValueNames(const std::string& keyPath) {
    std::vector<std::string> names;
    win32::UniqueKey key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, WithoutTrailingBackslash(keyPath).c_str(), 0, KEY_READ,
                      key.Receive()) != ERROR_SUCCESS)
        return names;
    DWORD longest = 0;
    if (RegQueryInfoKeyA(key.Get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &longest,
                         nullptr, nullptr, nullptr) != ERROR_SUCCESS)
        return names;
    // The longest name is counted without its zero byte; a name that grows
    // between the calls makes the buffer grow and the same index asked again.
    std::vector<char> buffer(longest + 1);
    for (DWORD index = 0;;) {
        DWORD length = static_cast<DWORD>(buffer.size());
        LONG result = RegEnumValueA(key.Get(), index, buffer.data(), &length, nullptr, nullptr, nullptr, nullptr);
        if (result == ERROR_MORE_DATA && buffer.size() < 32768) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (result != ERROR_SUCCESS) break;  // ERROR_NO_MORE_ITEMS at the end
        names.emplace_back(buffer.data(), length);
        ++index;
    }
    return names;
}

std::string SettingsStoreProblem() { return {}; }

}  // namespace platform
