// What the guide tests share: the fixture pages, and a plug-in loaded from a
// host folder of its own with the platform doubles.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "load/startup.h"
#include "meters/instance_cache.h"
#include "platform/fake/fakes.h"
#include "settings/settings_store.h"

namespace guide_test {

inline std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

// A page of tests/fixtures without its first line, the note that says what
// the page exercises.
inline std::string FixturePage(const std::string& name) {
    std::string page = ReadBytes(std::string(SENDORA_FIXTURES_DIR) + name);
    EXPECT_FALSE(page.empty()) << "missing fixture " << name;
    return page.substr(page.find('\n') + 1);
}

class LoadedPlugin : public ::testing::Test {
protected:
    void SetUp() override {
        fake::Reset();
        folder_ = fake::MakeTempFolder();
        fake::SetHostExecutablePath(folder_ + "\\host.exe");
        load::RunLoadSequence();
        fake::ForgetHttpRequests();
    }

    // Loads the plug-in again with "Log" at `level`, as a restarted host would.
    void LoadWithLogLevel(const std::string& level) {
        fake::RegistrySet(settings::SettingsKey, "Log", level);
        load::SENDORASTARTUP();
    }

    void Serve(const std::string& page) {
        fake::SetHttpResponder([page](const platform::HttpGet&) { return page; });
    }

    std::string CacheFile(const std::string& fileName) const { return folder_ + "/Sendora/" + fileName; }
    std::string ReadCacheFile(const std::string& fileName) const { return ReadBytes(CacheFile(fileName)); }
    bool CacheFileExists(const std::string& fileName) const {
        return std::filesystem::exists(CacheFile(fileName));
    }
    std::string Log() const { return ReadBytes(folder_ + "/Sendora.log"); }

    std::string folder_;
};

}  // namespace guide_test
