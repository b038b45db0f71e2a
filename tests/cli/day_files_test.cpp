#include "cli/day_files.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using cli::DayFileStep;
using xmltv::CivilDate;

// A file in the cache-file format: downloaded on `stamp` ("DD/MM/YYYY kl.
// HH:MM:SS") for the listing day `day`.
std::string DayFileText(const std::string& stamp, const std::string& day) {
    return "[Data fra http://127.0.0.1/tv/ for DR1 " + day + " opdateret d. " + stamp +
           "]\r\n"
           "==05:00##06:00##Morgen##N/A##N/A##KanalID=3###\r\n"
           "==23:30##05:00##Nat##N/A##N/A##KanalID=3###\r\n"
           "[Channel Info: Day = \"" +
           day + "\" LastDayEnd = \"05:00\"]\r\n";
}

// The file a failed fetch writes.
const std::string FailedFetch =
    "[Data fra http://127.0.0.1/tv/ for DR1  opdateret d. 18/10/2024 kl. 12:00:00]\r\n"
    "==##00:35##N/A####N/A##KanalID=3###\r\n"
    "[Channel Info: Day = \"\" LastDayEnd = \"00:35\"]\r\n";

// Friday 18 October 2024 (weekday 5).
platform::LocalTime Friday(int hour, int minute = 0, int second = 0) {
    return platform::LocalTime{2024, 10, 18, 5, hour, minute, second, 0};
}

const CivilDate Oct18{2024, 10, 18};

TEST(DayFiles, TheSiteCountsFromTodayOnlyAfterFiveInTheMorning) {
    EXPECT_EQ(cli::SiteDay(Friday(5, 0, 1)), Oct18);
    EXPECT_EQ(cli::SiteDay(Friday(23, 59)), Oct18);
    EXPECT_EQ(cli::SiteDay(Friday(5, 0, 0)), (CivilDate{2024, 10, 17}));
    EXPECT_EQ(cli::SiteDay(Friday(0, 10)), (CivilDate{2024, 10, 17}));
    // Across a month's end.
    EXPECT_EQ(cli::SiteDay({2024, 11, 1, 5, 3, 0, 0, 0}), (CivilDate{2024, 10, 31}));
}

TEST(DayFiles, AFilesDateComesFromItsDownloadAndItsWeekday) {
    EXPECT_EQ(cli::ListingDateOf(DayFileText("18/10/2024 kl. 12:00:00", "Fredag"), 1), Oct18);
    EXPECT_EQ(cli::ListingDateOf(DayFileText("18/10/2024 kl. 12:00:00", "Lørdag"), 2),
              (CivilDate{2024, 10, 19}));
    // Fetched late on Thursday for two days on: the weekday settles it.
    EXPECT_EQ(cli::ListingDateOf(DayFileText("17/10/2024 kl. 23:00:00", "Lørdag"), 2),
              (CivilDate{2024, 10, 19}));
    // Downloaded after midnight, while Thursday's listing day still ran.
    EXPECT_EQ(cli::ListingDateOf(DayFileText("18/10/2024 kl. 00:30:00", "Torsdag"), 1),
              (CivilDate{2024, 10, 17}));
    EXPECT_EQ(cli::ListingDateOf(FailedFetch, 1), std::nullopt);
    EXPECT_EQ(cli::ListingDateOf(DayFileText("no date", "Fredag"), 1), std::nullopt);
    EXPECT_EQ(cli::ListingDateOf("", 1), std::nullopt);
    EXPECT_EQ(cli::CurrentListingDate(Friday(12), ""), Oct18);
    EXPECT_EQ(cli::CurrentListingDate(Friday(3), FailedFetch), (CivilDate{2024, 10, 17}));
    EXPECT_EQ(cli::CurrentListingDate(Friday(12), DayFileText("17/10/2024 kl. 08:00:00", "Torsdag")),
              (CivilDate{2024, 10, 17}));
}

TEST(DayFiles, EachFileIsKeptFetchedRemovedOrLeftOutByItsDayAndAge) {
    const std::string saturday = DayFileText("18/10/2024 kl. 09:00:00", "Lørdag");
    const std::string sunday = DayFileText("18/10/2024 kl. 09:00:00", "Søndag");
    const std::string friday = DayFileText("17/10/2024 kl. 09:00:00", "Fredag");
    const std::string thursday = DayFileText("16/10/2024 kl. 09:00:00", "Torsdag");
    constexpr double Hour = 3600;
    struct Row {
        const char* name;
        platform::LocalTime now;
        CivilDate current;
        int offset;
        bool exists;
        std::string contents;
        double age;
        bool mayDownload;
        DayFileStep step;
        int dayOffset;
    };
    const Row rows[] = {
        {"missing: fetched", Friday(12), Oct18, 1, false, "", 0, true, DayFileStep::Fetch, 1},
        {"missing, three days on", Friday(12), Oct18, 3, false, "", 0, true, DayFileStep::Fetch, 3},
        {"missing without downloads: left out", Friday(12), Oct18, 1, false, "", 0, false,
         DayFileStep::LeaveOut, 0},
        {"its day, fresh: kept", Friday(12), Oct18, 1, true, saturday, 3 * Hour, true, DayFileStep::Keep, 0},
        {"its day, 12 hours old: kept", Friday(21), Oct18, 1, true, saturday, 12 * Hour, true,
         DayFileStep::Keep, 0},
        {"its day, older than 12 hours: fetched again", Friday(22), Oct18, 1, true, saturday, 12 * Hour + 1,
         true, DayFileStep::Fetch, 1},
        {"its day, old, without downloads: kept", Friday(22), Oct18, 1, true, saturday, 40 * Hour, false,
         DayFileStep::Keep, 0},
        {"a later day than its own: fetched", Friday(12), Oct18, 1, true, sunday, Hour, true,
         DayFileStep::Fetch, 1},
        {"a later day, without downloads: left out", Friday(12), Oct18, 1, true, sunday, Hour, false,
         DayFileStep::LeaveOut, 0},
        {"its day has begun: fetched anew", Friday(12), Oct18, 1, true, friday, Hour, true,
         DayFileStep::Fetch, 1},
        {"its day has begun, without downloads: removed", Friday(12), Oct18, 1, true, friday, Hour, false,
         DayFileStep::Remove, 0},
        {"its day is over, without downloads: removed", Friday(12), Oct18, 2, true, thursday, Hour, false,
         DayFileStep::Remove, 0},
        {"a failed fetch: fetched again", Friday(12), Oct18, 1, true, FailedFetch, Hour, true,
         DayFileStep::Fetch, 1},
        {"a failed fetch, without downloads: left out", Friday(12), Oct18, 1, true, FailedFetch, Hour, false,
         DayFileStep::LeaveOut, 0},
        // Before five the site's day 0 is still yesterday's.
        {"early morning, the current day still yesterday's",
         Friday(3),
         {2024, 10, 17},
         1,
         false,
         "",
         0,
         true,
         DayFileStep::Fetch,
         1},
        // The current day already today's while the site still counts from
        // yesterday (the cached day ended before five): one more.
        {"early morning, the current day already today's", Friday(3), Oct18, 1, false, "", 0, true,
         DayFileStep::Fetch, 2},
        // After five, a current day that still runs on from yesterday.
        {"morning, the current day still yesterday's",
         Friday(5, 20),
         {2024, 10, 17},
         1,
         false,
         "",
         0,
         true,
         DayFileStep::Fetch,
         0},
        {"a day before the site's own cannot be asked for",
         Friday(12),
         {2024, 10, 10},
         1,
         false,
         "",
         0,
         true,
         DayFileStep::LeaveOut,
         0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        cli::FoundDayFile file{row.exists, row.age, row.contents};
        cli::DayFilePlan plan = cli::PlanDayFile(row.now, row.current, row.offset, file, row.mayDownload);
        EXPECT_EQ(plan.step, row.step);
        if (row.step == DayFileStep::Fetch) {
            EXPECT_EQ(plan.dayOffset, row.dayOffset);
        }
    }
}

TEST(DayFiles, AFileHoldsTheDayItsOffsetNamesOnly) {
    const std::string saturday = DayFileText("18/10/2024 kl. 09:00:00", "Lørdag");
    EXPECT_TRUE(cli::HoldsDay(saturday, Oct18, 1));
    EXPECT_FALSE(cli::HoldsDay(saturday, Oct18, 2));
    EXPECT_FALSE(cli::HoldsDay(saturday, {2024, 10, 19}, 1));
    EXPECT_FALSE(cli::HoldsDay(FailedFetch, Oct18, 1));
    EXPECT_TRUE(cli::HoldsDay(DayFileText("17/10/2024 kl. 23:00:00", "Søndag"), Oct18, 2));
}

}  // namespace
