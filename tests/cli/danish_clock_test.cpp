#include "cli/danish_clock.h"

#include <gtest/gtest.h>

#include "platform/fake/fakes.h"

namespace {

struct Row {
    const char* name;
    platform::LocalTime utc;
    platform::LocalTime danish;
};

// Around both clock-change nights of 2026 (29 March and 25 October, each
// at 01:00 UTC), midnight and the turn of a year.
TEST(DanishTimeOf, FollowsDenmarksOffsetAcrossBothClockChangesAndDayTurns) {
    const Row rows[] = {
        {"winter afternoon", {2026, 12, 24, 4, 15, 30, 12, 345}, {2026, 12, 24, 4, 16, 30, 12, 345}},
        {"summer afternoon", {2026, 7, 1, 3, 15, 30, 0, 0}, {2026, 7, 1, 3, 17, 30, 0, 0}},
        {"a minute before summer time", {2026, 3, 29, 0, 0, 59, 59, 999}, {2026, 3, 29, 0, 1, 59, 59, 999}},
        {"summer time begins: 02:00 is 03:00", {2026, 3, 29, 0, 1, 0, 0, 0}, {2026, 3, 29, 0, 3, 0, 0, 0}},
        {"a minute before winter time", {2026, 10, 25, 0, 0, 59, 0, 0}, {2026, 10, 25, 0, 2, 59, 0, 0}},
        {"winter time begins: 03:00 is 02:00 again",
         {2026, 10, 25, 0, 1, 0, 0, 0},
         {2026, 10, 25, 0, 2, 0, 0, 0}},
        {"after midnight in Denmark, not yet in UTC",
         {2026, 12, 24, 4, 23, 30, 0, 0},
         {2026, 12, 25, 5, 0, 30, 0, 0}},
        {"summer: two hours into the next day", {2026, 6, 30, 2, 22, 15, 0, 0}, {2026, 7, 1, 3, 0, 15, 0, 0}},
        {"new year", {2026, 12, 31, 4, 23, 0, 0, 0}, {2027, 1, 1, 5, 0, 0, 0, 0}},
        {"a leap day", {2028, 2, 28, 1, 23, 59, 0, 0}, {2028, 2, 29, 2, 0, 59, 0, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        platform::LocalTime got = cli::DanishTimeOf(row.utc);
        EXPECT_EQ(got.year, row.danish.year);
        EXPECT_EQ(got.month, row.danish.month);
        EXPECT_EQ(got.day, row.danish.day);
        EXPECT_EQ(got.weekday, row.danish.weekday);
        EXPECT_EQ(got.hour, row.danish.hour);
        EXPECT_EQ(got.minute, row.danish.minute);
        EXPECT_EQ(got.second, row.danish.second);
        EXPECT_EQ(got.millisecond, row.danish.millisecond);
    }
}

// The command's Now() is the Danish reading of the UTC clock once set.
TEST(DanishNow, IsWhatNowAnswersOnceSet) {
    fake::Reset();
    fake::SetNow({2026, 10, 25, 0, 0, 30, 0, 0});  // the doubles' clock reads as UTC
    platform::SetLocalClock(cli::DanishNow);
    platform::LocalTime now = platform::Now();
    platform::SetLocalClock(nullptr);
    EXPECT_EQ(now.hour, 2);
    EXPECT_EQ(now.minute, 30);
    EXPECT_EQ(platform::Now().hour, 0);
}

}  // namespace
