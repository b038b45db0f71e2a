// The channel of a "Program Oversigt" or "ToolTip" entry: its program id
// looked up once per entry and logged from log level 2, shared by both meter
// functions (their own tests keep one row of it, end to end).
#include "meters/program_id_lookup.h"

#include <gtest/gtest.h>

#include "guide/guide_text_table.h"
#include "settings/settings_store.h"
#include "tests/meters/meter_test_support.h"

namespace {

using namespace meters_test;

class ProgramIdLookup : public MeterTest {};

TEST_F(ProgramIdLookup, AnUnknownChannelIsLookedUpOncePerEntryAndLoggedFromLevelTwo) {
    struct Row {
        const char* level;
        int logged;
    };
    const Row rows[] = {{"0", 0}, {"1", 0}, {"2", 1}, {"3", 1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string("Log ") + row.level);
        Load(row.level);
        meters::InstanceEntry& entry = meters::InstanceAt(7);
        guide::CallWait wait;
        EXPECT_FALSE(meters::PrepareChannelGuide(entry, "UKENDT", wait));
        EXPECT_EQ(entry.ProgramId, meters::UnknownProgramId);
        // A row added later is not seen while the entry keeps its id.
        fake::RegistrySet(settings::ProgramIdKey, "UKENDT", "1");
        fake::SetTimeOfDay(20, 20, 0);
        EXPECT_FALSE(meters::PrepareChannelGuide(entry, "UKENDT", wait));
        EXPECT_EQ(Occurrences(Log(), "[20:15:00 18/10] Program ID for UKENDT gemt i hukommelsen.\r\n"), row.logged);
        EXPECT_EQ(Occurrences(Log(), "Program ID for"), row.logged);
        EXPECT_TRUE(fake::HttpRequests().empty());
    }
}

TEST_F(ProgramIdLookup, AKnownChannelKeepsItsIdAndHasItsGuideText) {
    guide::SetGuideText(3, GuideText({{"20:00", "21:00", "Titel"}}, "Fredag", "24:20", 3));
    meters::InstanceEntry& entry = meters::InstanceAt(2);
    guide::CallWait wait;
    EXPECT_TRUE(meters::PrepareChannelGuide(entry, "DR1", wait));
    EXPECT_EQ(entry.ProgramId, 3);
    EXPECT_TRUE(fake::HttpRequests().empty());
}

}  // namespace
