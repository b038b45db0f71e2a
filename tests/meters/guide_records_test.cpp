#include "meters/guide_records.h"

#include <gtest/gtest.h>

namespace {

TEST(GuideRecords, EveryDoubleEqualsSignBeginsARecordOverlappingOnesToo) {
    EXPECT_EQ(meters::RecordPositions("==a\r\n==b"), (std::vector<long>{1, 6}));
    EXPECT_EQ(meters::RecordPositions("x===y"), (std::vector<long>{2, 3}));
    EXPECT_TRUE(meters::RecordPositions("[Channel Info: Day = \"Fredag\"]").empty());
}

TEST(GuideRecords, TheScanReadsFixedPlacesAndTheFieldsFollowTheSeparators) {
    const std::string line = "x==19:30##20:00##Titel##Beskrivelse##Film##KanalID=1###";
    EXPECT_EQ(meters::ScanStart(line, 2), "19:30");
    EXPECT_EQ(meters::ScanEnd(line, 2), "20:00");
    meters::ShowFields fields = meters::CutShowFields(line, 2);
    EXPECT_EQ(fields.start, "19:30");
    EXPECT_EQ(fields.end, "20:00");
    EXPECT_EQ(fields.title, "Titel");
    EXPECT_EQ(fields.description, "Beskrivelse");
    EXPECT_EQ(fields.category, "Film");

    meters::ShowFields cut = meters::CutShowFields("==9:00##21:00##Kort", 1);
    EXPECT_EQ(cut.start, "9:00");
    EXPECT_EQ(cut.end, "21:00");
    EXPECT_EQ(cut.title + cut.description + cut.category, "");  // no closing separator
}

TEST(GuideRecords, OnNowWithinTheShowOrAcrossMidnight) {
    struct Row {
        const char* start;
        const char* end;
        const char* now;
        bool sameDay;
        bool on;
    };
    const Row rows[] = {
        {"14:00", "14:30", "14:00", true, true},   {"14:00", "14:30", "14:30", true, true},
        {"14:00", "14:30", "14:31", true, false},  {"14:00", "14:30", "14:15", false, false},
        {"23:30", "00:45", "23:30", false, true},  {"23:30", "00:45", "00:44", false, true},
        {"23:30", "00:45", "00:45", false, false}, {"23:30", "00:45", "12:00", true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.start << "-" << row.end << " at " << row.now);
        EXPECT_EQ(meters::IsOnNow(row.start, row.end, row.now, row.sameDay), row.on);
    }
    EXPECT_TRUE(meters::IsInGapBefore("", "06:00", "00:05"));
    EXPECT_FALSE(meters::IsInGapBefore("14:00", "14:10", "14:00"));
    EXPECT_FALSE(meters::IsInGapBefore("14:00", "14:10", "14:10"));
}

}  // namespace
