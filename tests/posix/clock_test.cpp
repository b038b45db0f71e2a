// The local clock and the steady millisecond count.
#include "platform/clock.h"

#include <gtest/gtest.h>
#include <time.h>

#include <chrono>
#include <thread>

#include "tests/posix/posix_test_support.h"

namespace {

long long SecondsOfDay(int hour, int minute, int second) { return hour * 3600LL + minute * 60LL + second; }

// The local time by the zone in TZ, checked against UTC: a zone without
// daylight saving and with a quarter-hour offset shows a wrong sign, a
// missing offset or a minute dropped at once.
TEST(Now, TheLocalTimeOfTheZoneWithWeekdayAndMilliseconds) {
    struct Row {
        const char* zone;
        long long offsetSeconds;
    };
    const Row rows[] = {
        {"UTC0", 0}, {"<+0545>-5:45", 5 * 3600 + 45 * 60}, {"<-0330>3:30", -(3 * 3600 + 30 * 60)}};
    posix_test::ScopedEnvironment environment;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.zone);
        environment.Set("TZ", row.zone);
        tzset();
        time_t before = time(nullptr);
        platform::LocalTime now = platform::Now();
        time_t expectedAt = before + row.offsetSeconds;
        struct tm expected;
        gmtime_r(&expectedAt, &expected);
        // The two reads lie at most a second apart.
        long long got = SecondsOfDay(now.hour, now.minute, now.second);
        long long want = SecondsOfDay(expected.tm_hour, expected.tm_min, expected.tm_sec);
        long long difference = (got - want + 86400) % 86400;
        EXPECT_LE(difference, 1);
        if (difference == 0) {
            EXPECT_EQ(now.year, expected.tm_year + 1900);
            EXPECT_EQ(now.month, expected.tm_mon + 1);
            EXPECT_EQ(now.day, expected.tm_mday);
            EXPECT_EQ(now.weekday, expected.tm_wday);
        }
        EXPECT_GE(now.millisecond, 0);
        EXPECT_LE(now.millisecond, 999);
    }
    environment.Unset("TZ");
    tzset();
}

TEST(Now, MillisecondsMoveWithinTheSecond) {
    // Over 20 reads 37 ms apart, a clock whose milliseconds are stuck at 0
    // would never show another value.
    bool moved = false;
    for (int i = 0; i < 20 && !moved; ++i) {
        moved = platform::Now().millisecond != 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(37));
    }
    EXPECT_TRUE(moved);
}

TEST(SteadyMilliseconds, CountsForwardInMilliseconds) {
    uint64_t before = platform::SteadyMilliseconds();
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    uint64_t after = platform::SteadyMilliseconds();
    EXPECT_GE(after - before, 120u);
    EXPECT_LT(after - before, 5000u);  // milliseconds, not microseconds
    uint64_t last = after;
    for (int i = 0; i < 1000; ++i) {
        uint64_t next = platform::SteadyMilliseconds();
        EXPECT_GE(next, last);
        last = next;
    }
}

}  // namespace
