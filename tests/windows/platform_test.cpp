// The settings store and the program-ID table over the real (Wine) registry
// and files, linked directly with the core and the Win32 platform layer.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/registry.h"
#include "settings/program_id_table.h"
#include "settings/settings_store.h"
#include "tests/windows/support/host_folder.h"
#include "tests/windows/support/registry_access.h"

namespace {

using namespace wintest;

class RealRegistry : public ::testing::Test {
protected:
    void SetUp() override { ClearRegistry(); }
};

TEST_F(RealRegistry, ProgramIdLookupMatchesLetterCaseLikeTheRegistry) {
    settings::WriteProgramIdTable();
    struct Row { const char* key; const char* expected; };
    const Row rows[] = {
        {"TV2øST", "23"}, {"tv2østjylland", "22"}, {"TVDKårhus", "105"}, {"tv2", "1"},
        {"KANAL 5", "999"}, {"TV2 ØST", "999"}, {"", "999"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        EXPECT_EQ(settings::GetProgramID(row.key), row.expected);
    }
    WriteText(ProgramIdKey, "TV2", "");
    EXPECT_EQ(settings::GetProgramID("TV2"), "999");
    DeleteValue(ProgramIdKey, "DR1");
    EXPECT_EQ(settings::GetProgramID("DR1"), "999");
}

TEST_F(RealRegistry, WritesStoreAtMost2047CharactersAsRegSz) {
    settings::WriteRegistryText(settings::RegistryRoot::CurrentUser, settings::SettingsKey, "DefaultString",
                                std::string(3000, 'x'));
    auto value = ReadValue(SettingsKey, "DefaultString");
    ASSERT_TRUE(value);
    EXPECT_EQ(value->data, std::string(2047, 'x'));
    EXPECT_EQ(value->type, static_cast<unsigned long>(REG_SZ));
    EXPECT_EQ(value->size, 2048u);

    settings::WriteRegistryText(settings::RegistryRoot::CurrentUser, settings::SettingsKey, "Sport", "");
    EXPECT_EQ(ReadValue(SettingsKey, "Sport")->size, 1u);  // the single zero byte
}

TEST_F(RealRegistry, ReadsReturnValuesOfAnyLengthAndOtherTypesAsRawBytes) {
    std::string longText(5000, 'a');
    longText += "ø";
    WriteText(SettingsKey, "NoCurrentShow", longText);
    EXPECT_EQ(settings::GetSetting("NoCurrentShow"), longText);
    EXPECT_EQ(ReadValue(SettingsKey, "NoCurrentShow")->data, longText);  // not replaced by its default

    WriteDword(SettingsKey, "Log", 0x00003231);  // the bytes "12" then zeros
    EXPECT_EQ(settings::ReadRegistryText(settings::RegistryRoot::CurrentUser, settings::SettingsKey, "Log"), "12");
    WriteDword(SettingsKey, "Log", 0);
    EXPECT_EQ(settings::GetSetting("Log"), "0");
    EXPECT_EQ(ReadValue(SettingsKey, "Log")->type, static_cast<unsigned long>(REG_SZ));
}

TEST_F(RealRegistry, AMissingKeyReadsEmptyAndGetSettingCreatesIt) {
    EXPECT_EQ(settings::ReadRegistryText(settings::RegistryRoot::CurrentUser, settings::SettingsKey, "NoNextShow"),
              "");
    EXPECT_EQ(settings::GetSetting("NoNextShow"), "Ingen Næste Udsendelse");
    EXPECT_EQ(ReadValue(SettingsKey, "NoNextShow")->data, "Ingen Næste Udsendelse");
    EXPECT_EQ(settings::GetHostSetting("ProxyPassword"), "");
    EXPECT_FALSE(ReadValue(HostKey, "ProxyPassword"));
}

TEST_F(RealRegistry, ValueNamesListTheStoredRowsWithTheirSpelling) {
    EXPECT_TRUE(settings::StoredProgramIds().empty());  // no key yet
    settings::WriteProgramIdTable();
    WriteText(ProgramIdKey, "MinKanal", "300");
    WriteText(ProgramIdKey, "tv2", "7");  // an existing row: its name keeps the first spelling
    // Longer than the 255 characters of a fixed buffer.
    std::string longName(300, 'K');
    WriteText(ProgramIdKey, longName, "301");
    std::vector<settings::StoredProgramId> rows = settings::StoredProgramIds();
    ASSERT_EQ(rows.size(), 69u);
    std::vector<std::string> names;
    for (const auto& row : rows) names.push_back(row.channelKey);
    for (const auto& row : settings::ProgramIdTable)
        EXPECT_EQ(std::count(names.begin(), names.end(), std::string(row.channelKey)), 1) << row.channelKey;
    auto find = [&rows](const std::string& key) -> std::string {
        for (const auto& row : rows)
            if (row.channelKey == key) return row.listingId;
        return "missing";
    };
    EXPECT_EQ(find("TV2"), "7");
    EXPECT_EQ(find("TV2ØST"), "23");
    EXPECT_EQ(find("MinKanal"), "300");
    EXPECT_EQ(find(longName), "301");
    EXPECT_EQ(platform::RegistryValueNames("Software\\Serious Samurize\\Sendora\\Missing\\").size(), 0u);
}

TEST(RealFiles, ReplaceKeepsTheOldFileWhenTheNewOneCannotBeWritten) {
    HostFolder folder;
    std::string path = folder.Path() + "TV2.txt";
    ASSERT_TRUE(platform::ReplaceFile(path, "gammel\r\n"));
    ASSERT_TRUE(platform::ReplaceFile(path, "ny\r\n"));
    EXPECT_EQ(folder.Read("TV2.txt"), "ny\r\n");

    // A folder where the temporary file goes makes the write fail.
    CreateDirectoryA((path + ".new").c_str(), nullptr);
    EXPECT_FALSE(platform::ReplaceFile(path, "tabt\r\n"));
    EXPECT_EQ(folder.Read("TV2.txt"), "ny\r\n");
    RemoveDirectoryA((path + ".new").c_str());

    // The file held open by a reader without delete sharing cannot be
    // replaced; the reader keeps seeing the whole old file.
    HANDLE reader = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(platform::ReplaceFile(path, "tabt\r\n"));
    CloseHandle(reader);
    EXPECT_EQ(folder.Read("TV2.txt"), "ny\r\n");
    EXPECT_FALSE(folder.Exists("TV2.txt.new"));
}

}  // namespace
