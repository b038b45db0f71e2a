// The plug-in as every fuzz input finds it: loaded once per process over the
// platform doubles (files in memory, logging at its highest level so that
// every log path runs, every setting read once so its default stands), then
// put back before each input by undoing only what an input can touch.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "core/paths.h"
#include "core/startup.h"
#include "guide/downloads.h"
#include "guide/guide_text_table.h"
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

inline void LoadOnce() {
    fake::Reset();
    fake::SetHostExecutablePath(fake::MakeTempFolder() + "\\host.exe");
    fake::RegistrySet(settings::SettingsKey, "Log", "2");
    core::RunLoadSequence();
    for (const char* name : SettingNames) settings::GetSetting(name);
    platform::CreateFolder(core::Paths().CacheFolder);
    fake::MarkRegistry();
}

// Before each input: the registry as the load left it, no files but the
// folders, no downloads, transfers or HTTP script, the clock on Friday
// 18 October 2024 at noon, the instance entries `instances` and the guide
// texts of `listingIds` empty.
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
    for (int32_t listingId : listingIds) guide::GuideTextAt(listingId).clear();
}

}  // namespace fuzz
