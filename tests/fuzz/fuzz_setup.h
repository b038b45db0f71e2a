// The plug-in as every fuzz input finds it: loaded once per process over the
// platform doubles (files in memory, logging at its highest level so that
// every log path runs, every setting read once so its default stands), then
// put back before each input by undoing only what an input can touch.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "core/paths.h"
#include "guide/downloads.h"
#include "guide/guide_text_table.h"
#include "load/startup.h"
#include "meters/instance_cache.h"
#include "platform/fake/fakes.h"
#include "platform/fake/memory_files.h"
#include "platform/files.h"
#include "settings/category_table.h"
#include "settings/settings_store.h"

namespace fuzz {

// The settings a meter or a download reads, besides "Log".
inline constexpr const char* SettingNames[] = {
    "DefaultString",     "NoCurrentShow", "NoNextShow",       "NoDescription",
    "ErrorGetProgramID", "ProxySetting",  "ProxyCredentials", "AdvancedDownload",
};

// Every setting an input of the registry's values may set: "Log", the
// settings above and the categories.
inline std::vector<std::string> EverySettingName() {
    std::vector<std::string> names = {"Log"};
    for (const char* name : SettingNames) names.push_back(name);
    for (const settings::Category& category : settings::CategoryTable) names.emplace_back(category.name);
    return names;
}

// The channel of the listing target: a listing id with blanks, which its
// link drops.
inline constexpr const char* FuzzChannel = "FUZZ";
inline constexpr const char* FuzzListingId = " 1 2";

inline void LoadOnce() {
    fake::Reset();
    fake::SetHostExecutablePath(fake::MakeTempFolder() + "\\host.exe");
    fake::RegistrySet(settings::SettingsKey, "Log", "2");
    load::RunLoadSequence();
    // Every value an input sets exists before the mark, so that an input
    // changes values rather than adding and removing them.
    for (const char* name : SettingNames) settings::GetSetting(name);
    for (const settings::Category& category : settings::CategoryTable)
        settings::GetSetting(std::string(category.name));
    fake::RegistrySet(settings::ProgramIdKey, FuzzChannel, FuzzListingId);
    platform::CreateFolder(core::Paths().CacheFolder);
    fake::MarkRegistry();
}

// The plug-in as the load left it: the registry, no files but the folders,
// no downloads, transfers or HTTP script, the clock on Friday 18 October
// 2024 at noon, the instance entries `instances` and the guide texts of
// `listingIds` empty, their memory given back.
inline void ResetPlugin(std::initializer_list<int32_t> instances = {1, 2},
                        std::initializer_list<int32_t> listingIds = {1}) {
    static bool loaded = false;
    if (!loaded) {
        LoadOnce();
        loaded = true;
    }
    fake::RollBackRegistry();
    guide::AbortDownloads();
    fake::RemoveAllFiles();
    fake::ForgetHttpRequests();
    fake::ForgetTransfers();
    fake::SetHttpResponder(nullptr);
    fake::SetHttpDelay(nullptr);
    fake::SetNow(platform::LocalTime{2024, 10, 18, 5, 12, 0, 0, 0});
    for (int32_t instance : instances) meters::InstanceAt(instance) = meters::InstanceEntry{};
    for (int32_t listingId : listingIds) guide::SetGuideText(listingId, {});
}

// One input's run of the plug-in: reset when it begins and again when it
// ends, so that an input gives back all it took. libFuzzer runs a costly
// leak check after every new input that ends with more allocations than
// it freed.
class PluginInput {
public:
    explicit PluginInput(std::vector<int32_t> instances = {1, 2}, std::vector<int32_t> listingIds = {1})
        : instances_(std::move(instances)), listingIds_(std::move(listingIds)) {
        Reset();
    }
    ~PluginInput() { Reset(); }
    PluginInput(const PluginInput&) = delete;
    PluginInput& operator=(const PluginInput&) = delete;

private:
    void Reset() {
        ResetPlugin({}, {});
        for (int32_t instance : instances_) meters::InstanceAt(instance) = meters::InstanceEntry{};
        for (int32_t listingId : listingIds_) guide::SetGuideText(listingId, {});
    }
    std::vector<int32_t> instances_;
    std::vector<int32_t> listingIds_;
};

}  // namespace fuzz
