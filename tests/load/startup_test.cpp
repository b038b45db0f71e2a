#include "load/startup.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/log.h"
#include "core/paths.h"
#include "platform/fake/fakes.h"
#include "settings/settings_store.h"

namespace {

using settings::ProgramIdKey;
using settings::SettingsKey;

class LoadSequence : public ::testing::Test {
protected:
    void SetUp() override {
        fake::Reset();
        folder_ = fake::MakeTempFolder();
        fake::SetHostExecutablePath(folder_ + "\\host.exe");
        fake::SetNow({2024, 11, 7, 4, 9, 5, 3, 250});
    }
    std::string Log() const {
        std::ifstream in(folder_ + "/Sendora.log", std::ios::binary);
        std::ostringstream all;
        all << in.rdbuf();
        return all.str();
    }
    bool LogExists() const { return std::ifstream(folder_ + "/Sendora.log").good(); }

    std::string folder_;
};

TEST_F(LoadSequence, PathsDeriveFromTheHostExecutable) {
    fake::SetHostExecutablePath("D:\\Tools\\Host\\host.exe");
    core::CACHEPATHS();
    EXPECT_EQ(core::Paths().HostFolder, "D:\\Tools\\Host\\");
    EXPECT_EQ(core::Paths().CacheFolder, "D:\\Tools\\Host\\Sendora\\");
    EXPECT_EQ(core::Paths().IconFolder, "D:\\Tools\\Host\\Skins\\TvIkoner\\");
    EXPECT_EQ(core::Paths().CategoryIconFolder, "D:\\Tools\\Host\\Skins\\TvIkoner\\Category\\");
}

TEST_F(LoadSequence, FirstLoadWritesDefaultsAndTheWholeTableAndNoLog) {
    load::RunLoadSequence();
    EXPECT_EQ(fake::RegistryValue(SettingsKey, "Log"), "0");
    EXPECT_EQ(fake::RegistryValueCount(ProgramIdKey), 67);
    EXPECT_EQ(fake::RegistryValue(ProgramIdKey, "TV2CHARLIE"), "152");
    EXPECT_FALSE(LogExists());
}

TEST_F(LoadSequence, LevelOneLogsExactlyTheLoadEntryAsTwoLines) {
    fake::RegistrySet(SettingsKey, "Log", "1");
    load::RunLoadSequence();  // the table is missing, but its entry needs level 2
    EXPECT_EQ(Log(), "\"\r\n\"[09:05:03 07/11] Sendora.dll loadet af Samurize\r\n");
}

TEST_F(LoadSequence, LevelTwoLogsTheTableBeforeTheLoadEntry) {
    fake::RegistrySet(SettingsKey, "Log", "2");
    load::RunLoadSequence();
    EXPECT_EQ(Log(),
              "[09:05:03 07/11] Program ID'er gemt i registreringsdatabasen\r\n"
              "\"\r\n\"[09:05:03 07/11] Sendora.dll loadet af Samurize\r\n");
}

TEST_F(LoadSequence, TheCommandsLoadKeepsEveryStepButTheLoadEntry) {
    fake::RegistrySet(SettingsKey, "Log", "2");
    load::RunLoadSequence(load::LoadEntry::Omitted);
    EXPECT_EQ(Log(), "[09:05:03 07/11] Program ID'er gemt i registreringsdatabasen\r\n");
    EXPECT_EQ(fake::RegistryValueCount(ProgramIdKey), 67);
    EXPECT_EQ(core::LoadedLogLevel(), "2");
    EXPECT_EQ(core::Paths().CacheFolder, folder_ + "\\Sendora\\");
}

TEST_F(LoadSequence, APresentTv2CharlieProtectsHandEditedRows) {
    load::RunLoadSequence();
    fake::RegistrySet(ProgramIdKey, "DR1", "77");
    fake::RegistryDelete(ProgramIdKey, "DR2");
    load::RunLoadSequence();
    EXPECT_EQ(fake::RegistryValue(ProgramIdKey, "DR1"), "77");
    EXPECT_FALSE(fake::RegistryHas(ProgramIdKey, "DR2"));

    fake::RegistryDelete(ProgramIdKey, "TV2CHARLIE");
    fake::RegistrySet(ProgramIdKey, "EGEN", "5");
    load::RunLoadSequence();
    EXPECT_EQ(fake::RegistryValue(ProgramIdKey, "DR1"), "3");
    EXPECT_EQ(fake::RegistryValue(ProgramIdKey, "DR2"), "4");
    EXPECT_EQ(fake::RegistryValue(ProgramIdKey, "EGEN"), "5");
}

TEST_F(LoadSequence, LogGatesCompareTheLoadedLevelAsText) {
    struct Row { const char* level; bool atLeast1, exactly1, atLeast2; };
    const Row rows[] = {
        {"0", false, false, false}, {"1", true, true, false}, {"2", true, false, true},
        {"10", true, false, false}, {"9", true, false, true}, {" 1", false, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.level);
        fake::RegistrySet(SettingsKey, "Log", row.level);
        load::SENDORASTARTUP();
        EXPECT_EQ(core::LoadedLogLevel(), row.level);
        EXPECT_EQ(core::LogLevel1AndAbove(), row.atLeast1);
        EXPECT_EQ(core::LogLevelExactly1(), row.exactly1);
        EXPECT_EQ(core::LogLevel2AndAbove(), row.atLeast2);
    }
}

TEST_F(LoadSequence, EntriesAreAppendedAfterTheLastByteAndLostSilentlyOnFailure) {
    core::CACHEPATHS();
    { std::ofstream(folder_ + "/Sendora.log", std::ios::binary) << "gammel"; }
    fake::SetNow({2024, 12, 31, 2, 23, 59, 59, 0});
    core::WRITETOLOG(core::TimeStamp() + " a");
    fake::FailFileWrite(1);
    core::WRITETOLOG("tabt");
    core::WRITETOLOG("b");
    EXPECT_EQ(Log(), "gammel[23:59:59 31/12] a\r\nb\r\n");
}

}  // namespace
