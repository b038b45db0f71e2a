#include "settings/settings_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "platform/fake/fakes.h"

namespace {

using settings::SettingsKey;

class SettingsStore : public ::testing::Test {
protected:
    void SetUp() override { fake::Reset(); }
};

TEST_F(SettingsStore, MissingOrEmptySettingsComeBackAsTheirDefaultAndAreWrittenBack) {
    struct Row { const char* name; const char* stored; bool present; const char* expected; };
    const Row rows[] = {
        {"NoNextShow", "", false, "Ingen Næste Udsendelse"},
        {"NoCurrentShow", "", false, "Ingen Nuværende Udsendelse"},
        {"NoDescription", "", true, "Ingen Beskrivelse"},
        {"DefaultString", "", false, "%start %program %kategori"},
        {"ErrorGetProgramID", "", false, "Error GetProgramID"},
        {"ProxySetting", "", false, "0"},
        {"ProxyCredentials", "", false, "1"},
        {"AdvancedDownload", "", false, "0"},
        {"Log", "", false, "0"},
        {"Sport", "", false, ""},
        {"Børn", "", false, ""},
        {"NotASetting", "", false, ""},
        {"NoNextShow", "Slut", true, "Slut"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fake::Reset();
        if (row.present) fake::RegistrySet(SettingsKey, row.name, row.stored);
        EXPECT_EQ(settings::GetSetting(row.name), row.expected);
        EXPECT_TRUE(fake::RegistryHas(SettingsKey, row.name));
        EXPECT_EQ(fake::RegistryValue(SettingsKey, row.name), row.expected);
    }
}

TEST_F(SettingsStore, DefaultsMatchNamesExactlyWithLetterCase) {
    EXPECT_EQ(settings::DefaultOf("NoNextShow"), "Ingen Næste Udsendelse");
    EXPECT_EQ(settings::DefaultOf("nonextshow"), "");
    // The registry itself is case-insensitive, so the value written under the
    // small-letter name is found by the proper name too.
    EXPECT_EQ(settings::GetSetting("nonextshow"), "");
    EXPECT_TRUE(fake::RegistryHas(SettingsKey, "NoNextShow"));
}

TEST_F(SettingsStore, HostSettingsAreReadButNeverWritten) {
    EXPECT_EQ(settings::GetHostSetting("ProxyPassword"), "");
    EXPECT_EQ(fake::RegistryWrites(), 0);
    fake::RegistrySet(settings::HostSettingsKey, "ProxyUsername", "bruger");
    EXPECT_EQ(settings::GetHostSetting("ProxyUsername"), "bruger");
}

TEST_F(SettingsStore, WritesAreCutTo2047Characters) {
    settings::WriteRegistryText(settings::RegistryRoot::CurrentUser, SettingsKey, "DefaultString",
                                std::string(3000, 'x'));
    EXPECT_EQ(fake::RegistryValue(SettingsKey, "DefaultString"), std::string(2047, 'x'));
}

TEST_F(SettingsStore, LongValuesReadBackWhole) {
    std::string longText(1500, 'y');
    fake::RegistrySet(SettingsKey, "DefaultString", longText);
    EXPECT_EQ(settings::GetSetting("DefaultString"), longText);
}

TEST_F(SettingsStore, SettingNamesAreTheTableThenTheCategoriesEachWithItsDefault) {
    std::vector<std::string> names = settings::SettingNames();
    ASSERT_EQ(names.size(), 9u + 22u);
    EXPECT_EQ(names.front(), "Log");
    EXPECT_EQ(names[8], "AdvancedDownload");
    EXPECT_EQ(names[9], "Alment");
    EXPECT_EQ(names[10], "Børn");
    EXPECT_EQ(names.back(), "Økonomi");
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(settings::DefaultOf(names[i]).empty(), i >= 9);
    }
}

TEST_F(SettingsStore, SourceSettingsAreReadWhenSetAndNeverWrittenAsDefaults) {
    // The host's default is the build's: a host name, not empty.
    const std::string buildHost = settings::DefaultOf("ListingsHost");
    EXPECT_TRUE(settings::IsListingsHostName(buildHost)) << buildHost;
    struct Row {
        const char* name;
        const char* stored;
        const char* expected;
    };
    const Row rows[] = {
        {"ListingsHost", nullptr, buildHost.c_str()},
        {"ListingsHost", "", buildHost.c_str()},
        {"ListingsHost", "tv.example.dk", "tv.example.dk"},
        {"ListingsSource", nullptr, ""},
        {"ListingsSource", "/srv/tv/guide.xml.gz", "/srv/tv/guide.xml.gz"},
        {"XmltvChannels", nullptr, ""},
        {"Languages", nullptr, "da,en"},
        {"Languages", "sv", "sv"},
        {"Zone", nullptr, ""},
        {"Zone", "local", "local"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.name) + "=" + (row.stored ? row.stored : "(missing)"));
        fake::Reset();
        if (row.stored) fake::RegistrySet(SettingsKey, row.name, row.stored);
        EXPECT_EQ(settings::ReadSourceSetting(row.name), row.expected);
        // What was there stays exactly as it was: nothing is written back.
        EXPECT_EQ(fake::RegistryHas(SettingsKey, row.name), row.stored != nullptr);
        if (row.stored) {
            EXPECT_EQ(fake::RegistryValue(SettingsKey, row.name), row.stored);
        }
    }
    EXPECT_EQ(
        settings::SourceSettingNames(),
        (std::vector<std::string>{"ListingsHost", "ListingsSource", "XmltvChannels", "Languages", "Zone"}));
    for (const std::string& name : settings::SourceSettingNames()) {
        const std::vector<std::string> written = settings::SettingNames();
        EXPECT_EQ(std::count(written.begin(), written.end(), name), 0) << name;
    }
}

TEST(ListingsHostName, TakesAHostWithAPortAndNothingThatReachesThePath) {
    struct Row {
        const char* host;
        bool valid;
    };
    const Row rows[] = {
        {"127.0.0.1:47080", true},
        {"tv.example.dk", true},
        {"tv-guide_2.example.dk:80", true},
        {"[::1]:8080", true},
        {"[2001:db8::7]", true},
        {"localhost", true},
        {"", false},
        {":80", false},
        {"tv.example.dk:", false},
        {"tv.example.dk:8o", false},
        {"tv.example.dk:123456", false},
        {"tv.example.dk/tv", false},
        {"tv.example.dk?x=1", false},
        {"tv.example.dk#", false},
        {"a b", false},
        {"user@tv.example.dk", false},
        {"http://tv.example.dk", false},
        {"[::1", false},
        {"[]", false},
        {"[::1]x", false},
        {"tv\r\nHost: x", false},
        {"tv%2F", false},
    };
    for (const Row& row : rows) EXPECT_EQ(settings::IsListingsHostName(row.host), row.valid) << row.host;
}

TEST_F(SettingsStore, ValueNamesComeFromTheStore) {
    fake::RegistrySet(SettingsKey, "Log", "1");
    fake::RegistrySet(SettingsKey, "børn", "1");
    fake::RegistrySet(SettingsKey, "LOG", "2");  // the same value: the first spelling stays
    EXPECT_EQ(settings::RegistryValueNames(settings::RegistryRoot::CurrentUser, SettingsKey),
              (std::vector<std::string>{"Log", "børn"}));
    EXPECT_TRUE(settings::RegistryValueNames(settings::RegistryRoot::CurrentUser, "Software\\Other\\").empty());
}

TEST_F(SettingsStore, AFailedWriteOfTheDefaultStillAnswersTheDefault) {
    fake::FailRegistryWrite(1, true);
    EXPECT_EQ(settings::GetSetting("NoDescription"), "Ingen Beskrivelse");
    EXPECT_FALSE(fake::RegistryHas(SettingsKey, "NoDescription"));
}

}  // namespace
