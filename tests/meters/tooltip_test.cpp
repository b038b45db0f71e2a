#include "meters/tooltip.h"

#include <gtest/gtest.h>

#include "guide/cache_file.h"
#include "guide/guide_text_table.h"
#include "meters/meter_functions.h"
#include "settings/settings_store.h"
#include "tests/meters/meter_test_support.h"

namespace {

using namespace meters_test;

// The three shows of the cache file example, the first with a category.
const std::string exampleGuide = GuideText({{"19:30", "20:00", "Titel A", "Beskrivelse A", "Nyheder"},
                                            {"20:00", "21:00", "Titel B"},
                                            {"23:45", "00:20", "Titel C", "Beskrivelse C"}});
const std::string entryA = "19:30 Titel A (Nyheder)";
const std::string entryB = "20:00 Titel B ";
const std::string entryC = "23:45 Titel C ";

TEST(RestOfDayList, StartsAtTheShowOnNowOrAfterTheGapAndRunsToTheEnd) {
    struct Row {
        const char* now;
        std::string expected;
    };
    const Row rows[] = {
        {"20:15", entryB + "\r\n" + entryC},
        {"20:00", entryA + "\r\n" + entryB + "\r\n" + entryC},  // two on now: the earlier leads
        {"19:30", entryA + "\r\n" + entryB + "\r\n" + entryC},
        {"00:05", entryA + "\r\n" + entryB + "\r\n" + entryC},  // before the first start: the whole day
        {"22:00", entryC},                                      // in the gap before Titel C
        {"23:50", entryC},
        {"00:20", entryA + "\r\n" + entryB + "\r\n" + entryC},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.now);
        EXPECT_EQ(meters::RestOfDayList(exampleGuide, row.now), row.expected);
    }
}

TEST(RestOfDayList, IsEmptyOnceTheDayIsOverBeforeMidnightOrWithoutRecords) {
    const std::string evening = GuideText({{"18:00", "19:00", "Sen"}, {"19:00", "22:00", "Senere"}});
    EXPECT_EQ(meters::RestOfDayList(evening, "23:00"), "");
    EXPECT_EQ(meters::RestOfDayList("", "12:00"), "");
    EXPECT_EQ(meters::RestOfDayList(evening, "05:30"), "18:00 Sen \r\n19:00 Senere ");
}

TEST(RestOfDayList, RemovesEveryNotAvailableCategoryEvenInTitles) {
    const std::string guide = GuideText({{"06:00", "07:00", "Nyt (N/A) og mere", "N/A", "Nyheder"}});
    EXPECT_EQ(meters::RestOfDayList(guide, "06:30"), "06:00 Nyt  og mere (Nyheder)");
}

class Tooltip : public MeterTest {};

// Every "==" begins a record and overlapping records share their bytes, so
// a text whose link holds "==" many times (a damaged program id in every
// show line) once listed its bytes over and over: megabytes of answer from
// a few kilobytes. The list now ends at the last entry that fits.
TEST(RestOfDayList, ADamagedTextFullOfRecordsStaysWithinAnAnswersLength) {
    std::string link = "KanalID=" + std::string(600, '=');
    std::string guide = "[Data fra x]\r\n";
    for (int i = 0; i < 20; ++i) guide += "==06:00##07:00##Titel##N/A##N/A##" + link + "###\r\n";
    std::string list = meters::RestOfDayList(guide, "06:30");
    EXPECT_LE(list.size(), meters::MaxTooltipLength);
    EXPECT_GT(list.size(), meters::MaxTooltipLength / 2);
    EXPECT_EQ(list.rfind("06:00 Titel \r\n", 0), 0u);  // the record on now first, as ever
    // A list that fits is whole.
    EXPECT_EQ(meters::RestOfDayList(exampleGuide, "20:15"), entryB + "\r\n" + entryC);
}

TEST_F(Tooltip, ListsTheChannelOfKanalAndNeverDownloadsTheNextDay) {
    guide::SetGuideText(1, exampleGuide);
    EXPECT_EQ(meters::Tooltip(1, ""), entryB + "\r\n" + entryC);
    // Saturday's day over on Sunday 00:30: the tooltip waits for "Program Oversigt".
    guide::SetGuideText(3,
        GuideText({{"20:00", "23:50", "Lørdagsfilm"}, {"23:50", "00:20", "Sidst"}}, "Lørdag", "00:30", 3));
    fake::SetNow(At(Sunday, 0, 30));
    EXPECT_EQ(meters::Tooltip(2, " dr1 "), "20:00 Lørdagsfilm \r\n23:50 Sidst ");
    EXPECT_TRUE(fake::HttpRequests().empty());
}

TEST_F(Tooltip, LoadsAMissingGuideTextFromTheCacheFile) {
    guide::WriteGuideCacheFile("TV2", GuideText({{"20:00", "21:00", "Fra filen"}}));
    guide::SetGuideText(1, {});
    EXPECT_EQ(meters::Tooltip(1, "TV2"), "20:00 Fra filen ");
    EXPECT_TRUE(fake::HttpRequests().empty());
}

TEST_F(Tooltip, AnUnknownChannelAnswersTheErrorText) {
    // How the id is looked up and logged is program_id_lookup_test's table.
    EXPECT_EQ(meters::Tooltip(1, "Ukendt"), "Error GetProgramID");
    fake::SetTimeOfDay(20, 30, 0);
    EXPECT_EQ(meters::Tooltip(1, "Ukendt"), "Error GetProgramID");
}

}  // namespace
