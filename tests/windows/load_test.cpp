// The load sequence as the host triggers it: sendora-host.exe loading its
// own copy of Sendora.dll in a fresh host folder, against the real registry.
#include <gtest/gtest.h>
#include <windows.h>

#include <regex>
#include <string>

#include "tests/windows/support/day_turns.h"
#include "tests/windows/support/host_folder.h"
#include "tests/windows/support/listings_site.h"
#include "tests/windows/support/registry_access.h"

namespace {

using namespace wintest;

class Load : public ::testing::Test {
protected:
    void SetUp() override {
        ClearRegistry();
        StayClearOfDayTurns();
    }

    // Starts the host, which loads the DLL, and waits for its first answer.
    void LoadOnce() {
        HostProcess host(folder_);
        EXPECT_EQ(host.Call({"init"}), "Program Oversigt|Ikon|ToolTip");
    }

    // The log with every time stamp replaced by "[TS]", after checking that
    // each one reads the local date of today.
    std::string LogWithoutTimeStamps() {
        std::string log = folder_.Read("Sendora.log");
        SYSTEMTIME now;
        GetLocalTime(&now);
        char date[8];
        wsprintfA(date, "%02d/%02d]", now.wDay, now.wMonth);
        std::regex stamp(R"(\[[0-2][0-9]:[0-5][0-9]:[0-5][0-9] [0-3][0-9]/[01][0-9]\])");
        for (auto it = std::sregex_iterator(log.begin(), log.end(), stamp); it != std::sregex_iterator(); ++it)
            EXPECT_EQ(it->str().substr(10), date);
        return std::regex_replace(log, stamp, "[TS]");
    }

    HostFolder folder_;
};

TEST_F(Load, FirstLoadOnAnEmptyRegistryWritesDefaultsAndTheTableButNoLog) {
    LoadOnce();
    auto log = ReadValue(SettingsKey, "Log");
    ASSERT_TRUE(log);
    EXPECT_EQ(log->data, "0");
    EXPECT_EQ(log->type, static_cast<unsigned long>(REG_SZ));
    EXPECT_EQ(log->size, 2u);
    EXPECT_EQ(CountValues(ProgramIdKey), 67);
    EXPECT_EQ(ReadValue(ProgramIdKey, "TV2")->data, "1");
    EXPECT_EQ(ReadValue(ProgramIdKey, "TV2ØSTJYLLAND")->data, "22");
    EXPECT_EQ(ReadValue(ProgramIdKey, "ÅLBORGKRISTNETV")->data, "107");
    EXPECT_EQ(ReadValue(ProgramIdKey, "TV5")->data, "69");
    EXPECT_FALSE(folder_.Exists("Sendora.log"));
    EXPECT_FALSE(folder_.Exists("Sendora"));  // no cache folder at load
}

TEST_F(Load, PresentTv2CharlieProtectsHandEditedRowsAndDeletingItRewritesThem) {
    LoadOnce();
    WriteText(ProgramIdKey, "DR1", "77");
    LoadOnce();
    EXPECT_EQ(ReadValue(ProgramIdKey, "DR1")->data, "77");
    DeleteValue(ProgramIdKey, "TV2CHARLIE");
    LoadOnce();
    EXPECT_EQ(ReadValue(ProgramIdKey, "DR1")->data, "3");
    EXPECT_EQ(ReadValue(ProgramIdKey, "TV2CHARLIE")->data, "152");
}

TEST_F(Load, LogLevelsWriteExactlyTheirEntries) {
    struct Row { const char* level; bool deleteCharlie; const char* expected; };
    const Row rows[] = {
        {"0", true, ""},
        {"1", true, "\"\r\n\"[TS] Sendora.dll loadet af Samurize\r\n"},
        {"1", false, "\"\r\n\"[TS] Sendora.dll loadet af Samurize\r\n"},
        {"2", true,
         "[TS] Program ID'er gemt i registreringsdatabasen\r\n\"\r\n\"[TS] Sendora.dll loadet af Samurize\r\n"},
        {"2", false, "\"\r\n\"[TS] Sendora.dll loadet af Samurize\r\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string("Log ") + row.level + (row.deleteCharlie ? ", table missing" : ""));
        ClearRegistry();
        if (!row.deleteCharlie) LoadOnce();
        DeleteFileA((folder_.Path() + "Sendora.log").c_str());
        WriteText(SettingsKey, "Log", row.level);
        LoadOnce();
        EXPECT_EQ(LogWithoutTimeStamps(), row.expected);
    }
}

// A read-only attribute does not stop root, under whom the tests may run, so
// the log is made unwritable the two other ways a user meets: another
// program holding it open unshared, and a folder in its place.
TEST_F(Load, AnUnwritableLogLosesEntriesSilently) {
    folder_.Write("Sendora.log", "gammel");
    WriteText(SettingsKey, "Log", "2");
    {
        HANDLE held = CreateFileA((folder_.Path() + "Sendora.log").c_str(), GENERIC_READ, 0, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
        LoadOnce();
        CloseHandle(held);
    }
    EXPECT_EQ(folder_.Read("Sendora.log"), "gammel");
    LoadOnce();
    EXPECT_EQ(folder_.Read("Sendora.log").rfind("gammel\"\r\n\"[", 0), 0u);  // appended after the last byte

    DeleteFileA((folder_.Path() + "Sendora.log").c_str());
    CreateDirectoryA((folder_.Path() + "Sendora.log").c_str(), nullptr);
    LoadOnce();
    RemoveDirectoryA((folder_.Path() + "Sendora.log").c_str());
}

TEST_F(Load, WritetologAppendsOneEntryWithCrLf) {
    HostProcess host(folder_);
    EXPECT_EQ(host.Call({"WRITETOLOG", "[12:00:00 01/01] hej"}), "0");
    EXPECT_EQ(host.Call({"WRITETOLOG", "æøå"}), "0");
    EXPECT_EQ(folder_.Read("Sendora.log"), "[12:00:00 01/01] hej\r\næøå\r\n");
}

// The host unloads the plug-in while a download hangs: before the site
// has answered anything. The unload returns at once, nothing stays behind
// that could call into the unloaded library, and a load after it works as
// a first one does, and the host exits normally. Once with the host's
// goodbye (dllshutdown) first, once with a bare FreeLibrary: its unload
// notice calls nothing of the request object and waits for nothing.
TEST_F(Load, UnloadingWhileARequestHangsReturnsAtOnceAndTheNextLoadWorks) {
    AddProgramId("STILLE", fault_id::NeverAnswers);
    for (bool goodbye : {true, false}) {
        SCOPED_TRACE(goodbye ? "dllshutdown, then FreeLibrary" : "FreeLibrary alone");
        HostFolder folder;
        HostProcess host(folder);
        RequestLog log;
        std::string answer = host.Call({"Program Oversigt", "1", "STILLE", "0", "%program"});
        EXPECT_EQ(answer.substr(0, answer.find("%l")), "Ingen Nuværende Udsendelse");
        ASSERT_EQ(log.ListingRequestsSince().size(), 1u);  // under way, and the site silent
        if (goodbye) {
            EXPECT_EQ(host.Call({"dllshutdown", "0"}), "0");
        }
        // Generous: "at once" here is far below the 30 s the request would
        // otherwise go on for.
        EXPECT_LE(std::stoi(host.Call({"unload"})), 5000);
        EXPECT_EQ(host.Call({"load"}).substr(0, 1).find_first_not_of("0123456789"), std::string::npos);
        // The new load starts afresh: an answer from the site, and the
        // hanging request left nothing that writes into the folder later.
        std::string tv2 = host.Call({"Program Oversigt", "1", "TV2", "0", "%program"});
        EXPECT_NE(tv2.find("%l"), std::string::npos) << tv2;
        EXPECT_TRUE(folder.Exists("Sendora\\TV2.txt"));
        EXPECT_EQ(host.Call({"init"}), "Program Oversigt|Ikon|ToolTip");
        EXPECT_FALSE(folder.Exists("Sendora\\STILLE.txt"));
        // And the host exits as it should, with the request let go.
        EXPECT_EQ(host.Quit(), 0);
    }
}

}  // namespace
