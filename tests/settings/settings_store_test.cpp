#include "settings/settings_store.h"

#include <gtest/gtest.h>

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
