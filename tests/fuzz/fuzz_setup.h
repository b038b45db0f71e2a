// The platform doubles set up once per fuzz process: a host folder in a
// temporary folder and logging at its highest level, so every log path runs.
#pragma once

#include <filesystem>
#include <string>

#include "meters/instance_cache.h"
#include "platform/fake/fakes.h"
#include "settings/settings_store.h"
#include "core/startup.h"

namespace fuzz {

inline void ResetPlugin() {
    static std::string folder;
    static bool created = false;
    if (!created) {
        fake::Reset();
        folder = fake::MakeTempFolder();
        created = true;
    }
    fake::SetHostExecutablePath(folder + "\\host.exe");
    fake::ForgetHttpRequests();
    std::error_code ignored;
    std::filesystem::remove(folder + "/Sendora.log", ignored);
    fake::RegistrySet(settings::SettingsKey, "Log", "2");
    core::RunLoadSequence();
}

}  // namespace fuzz
