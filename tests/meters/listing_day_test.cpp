#include "meters/listing_day.h"

#include <gtest/gtest.h>

#include "tests/meters/meter_test_support.h"

namespace {

using namespace meters_test;

TEST(ListingDayValues, AreReadFromTheChannelInfoLineAndTheFirstAndLastShowLines) {
    const std::string example = GuideText({{"19:30", "20:00", "Titel A", "Beskrivelse A", "Nyheder"},
                                           {"20:00", "21:00", "Titel B"},
                                           {"23:45", "00:20", "Titel C", "Beskrivelse C"}});
    meters::ListingDayValues values = meters::ReadListingDayValues(example);
    EXPECT_EQ(values.day, "Fredag");
    EXPECT_EQ(values.lastDayEnd, "24:20");
    EXPECT_EQ(values.firstStart, "19:30");
    EXPECT_EQ(values.lastEnd, "00:20");

    // The file a failed fetch leaves: no start, an empty day text.
    meters::ListingDayValues failed = meters::ReadListingDayValues(
        "[Data fra x]\r\n==##00:35##N/A####N/A##KanalID=5###\r\n[Channel Info: Day = \"\" LastDayEnd = "
        "\"00:35\"]\r\n");
    EXPECT_EQ(failed.day, "");
    EXPECT_EQ(failed.lastDayEnd, "00:35");
    EXPECT_EQ(failed.firstStart, "");
    EXPECT_EQ(failed.lastEnd, "");  // without a start the end's fixed place falls on its separator

    meters::ListingDayValues empty = meters::ReadListingDayValues("");
    EXPECT_EQ(empty.day + empty.lastDayEnd + empty.firstStart + empty.lastEnd, "");
}

TEST(ListingDayValues, AMissingClosingMarkerGivesAnEmptyValue) {
    meters::ListingDayValues values =
        meters::ReadListingDayValues("==19:30##20:00\r\n[Channel Info: Day = \"Fre");
    EXPECT_EQ(values.firstStart, "19:30");
    EXPECT_EQ(values.lastEnd, "");
    EXPECT_EQ(values.day, "");
}

TEST(ExpectedListingDay, FollowsTheCachedDayPastMidnightUntilItsLastShowEnds) {
    struct Row {
        const char* name;
        const char* day;
        const char* lastEnd;
        int weekday;
        const char* now;
        const char* expected;
    };
    const Row rows[] = {
        {"Saturday's day still running on Sunday 00:10", "Lørdag", "00:20", Sunday, "00:10", "Lørdag"},
        {"Saturday's day at its last end", "Lørdag", "00:20", Sunday, "00:20", "Lørdag"},
        {"Saturday's day over on Sunday 00:30", "Lørdag", "00:20", Sunday, "00:30", "Søndag"},
        {"a day ending 23:55 runs on through Sunday 23:55", "Lørdag", "23:55", Sunday, "23:55", "Lørdag"},
        {"a day ending 23:55 is over on Sunday 23:56", "Lørdag", "23:55", Sunday, "23:56", "Søndag"},
        {"today's day in the evening", "Lørdag", "00:20", Saturday, "20:00", "Lørdag"},
        {"an empty day text", "", "", Saturday, "20:00", "Lørdag"},
        {"a day in other letter case before its end", "lørdag", "00:20", Sunday, "00:10", "lørdag"},
        {"a day in other letter case after its end", "lørdag", "00:20", Sunday, "00:30", "Søndag"},
        // A day neither today's nor yesterday's is over whatever its last end.
        {"Wednesday's day on Friday, ending past 24:00", "Onsdag", "99:35", Friday, "04:00", "Fredag"},
        {"Wednesday's day on Friday before its end", "Onsdag", "23:00", Friday, "20:00", "Fredag"},
        {"Wednesday's day on Friday in the night", "ONSDAG", "05:00", Friday, "00:10", "Fredag"},
        // A last end that is no time of day is as none.
        {"yesterday's day with an end past 24:00", "Lørdag", "99:35", Sunday, "04:00", "Søndag"},
        {"yesterday's day with an end of N/A", "Lørdag", "N/A", Sunday, "00:10", "Søndag"},
        {"today's day with an end past 24:00", "Søndag", "99:35", Sunday, "20:00", "Søndag"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        meters::ListingDayValues values{row.day, "24:20", "06:00", row.lastEnd};
        EXPECT_EQ(meters::ExpectedListingDay(values, row.now, row.weekday), row.expected);
    }
}

TEST(SameDayMatching, IsOffOnlyBetweenThePreviousDaysEndAndTheFirstShow) {
    struct Row {
        const char* name;
        const char* lastDayEnd;
        const char* firstStart;
        const char* lastEnd;
        const char* now;
        bool on;
    };
    const Row rows[] = {
        {"early morning", "02:30", "06:00", "05:00", "04:00", false},
        {"before the previous day's end", "02:30", "06:00", "05:00", "02:00", true},
        {"at the first show", "02:30", "06:00", "05:00", "06:00", true},
        {"a last-day end of hour 24 is never passed", "24:20", "06:00", "05:00", "04:00", true},
        {"the cached day ends before the previous one", "02:30", "06:00", "01:00", "04:00", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        meters::ListingDayValues values{"Fredag", row.lastDayEnd, row.firstStart, row.lastEnd};
        EXPECT_EQ(meters::SameDayMatching(values, row.now), row.on);
    }
}

}  // namespace
