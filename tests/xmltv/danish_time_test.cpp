#include "xmltv/danish_time.h"

#include <gtest/gtest.h>

namespace {

using xmltv::CivilDate;
using xmltv::Instant;
using xmltv::Minutes;

// UTC minutes of a date and "HH:MM" written as numbers.
Minutes Utc(int year, int month, int day, int hour, int minute) {
    return xmltv::MinutesAt({year, month, day}, hour * 60 + minute);
}

TEST(CivilDates, DaysWeekdaysAndMonthEndsAgreeWithTheCalendar) {
    struct Row {
        CivilDate date;
        long long days;
        int weekday;
    };
    const Row rows[] = {
        {{1970, 1, 1}, 0, 4},       {{1969, 12, 31}, -1, 3},    {{2000, 2, 29}, 11016, 2},
        {{2026, 3, 29}, 20541, 0},  {{2026, 10, 25}, 20751, 0}, {{2027, 3, 28}, 20905, 0},
        {{2027, 10, 31}, 21122, 0}, {{2026, 12, 31}, 20818, 4}, {{2100, 3, 1}, 47541, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.date.year << "-" << row.date.month << "-" << row.date.day);
        EXPECT_EQ(xmltv::DaysSinceEpoch(row.date), row.days);
        EXPECT_EQ(xmltv::DateFromDays(row.days), row.date);
        EXPECT_EQ(xmltv::Weekday(row.date), row.weekday);
    }
    EXPECT_EQ(xmltv::AddDays({2026, 12, 31}, 1), (CivilDate{2027, 1, 1}));
    EXPECT_EQ(xmltv::AddDays({2028, 3, 1}, -1), (CivilDate{2028, 2, 29}));
    EXPECT_EQ(xmltv::AddDays({2027, 3, 1}, -1), (CivilDate{2027, 2, 28}));
    EXPECT_TRUE(xmltv::IsValidDate(2028, 2, 29));
    EXPECT_FALSE(xmltv::IsValidDate(2027, 2, 29));
    EXPECT_FALSE(xmltv::IsValidDate(2100, 2, 29));
    EXPECT_FALSE(xmltv::IsValidDate(2026, 4, 31));
    EXPECT_FALSE(xmltv::IsValidDate(2026, 13, 1));
    EXPECT_FALSE(xmltv::IsValidDate(2026, 0, 1));
}

TEST(CivilDates, EveryDayOfFourCenturiesRoundTrips) {
    long long days = xmltv::DaysSinceEpoch({1900, 1, 1});
    CivilDate previous = xmltv::DateFromDays(days);
    for (long long n = 1; n < 146097; ++n) {
        CivilDate date = xmltv::DateFromDays(days + n);
        ASSERT_EQ(xmltv::DaysSinceEpoch(date), days + n);
        ASSERT_TRUE(xmltv::IsValidDate(date.year, date.month, date.day));
        bool nextDay = date.day == previous.day + 1 && date.month == previous.month;
        bool nextMonth =
            date.day == 1 && (date.month == previous.month + 1 || (date.month == 1 && previous.month == 12));
        ASSERT_TRUE(nextDay || nextMonth) << date.year << "-" << date.month << "-" << date.day;
        previous = date;
    }
}

TEST(ClockTexts, OnlyTwoDigitHoursUpTo24AndMinutesUpTo59) {
    struct Row {
        const char* text;
        std::optional<int> minute;
    };
    const Row rows[] = {
        {"00:00", 0},  {"06:05", 365}, {"23:59", 1439}, {"24:25", 1465}, {"24:59", 1499}, {"25:00", {}},
        {"12:60", {}}, {"9:30", {}},   {"09:3", {}},    {"09.30", {}},   {"", {}},        {"N/A", {}},
        {"0a:30", {}}, {"09:30 ", {}}, {" 9:30", {}},   {"-1:30", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(xmltv::ReadClockText(row.text), row.minute);
    }
}

TEST(DanishOffset, SummerTimeRunsFrom0100UtcOnTheLastSundaysOfMarchAndOctober) {
    struct Row {
        const char* name;
        Minutes utc;
        int offset;
    };
    const Row rows[] = {
        {"January", Utc(2026, 1, 15, 12, 0), 60},
        {"July", Utc(2026, 7, 1, 12, 0), 120},
        {"2026 spring, a minute before", Utc(2026, 3, 29, 0, 59), 60},
        {"2026 spring, the change", Utc(2026, 3, 29, 1, 0), 120},
        {"2026 autumn, a minute before", Utc(2026, 10, 25, 0, 59), 120},
        {"2026 autumn, the change", Utc(2026, 10, 25, 1, 0), 60},
        {"2027 spring, a minute before", Utc(2027, 3, 28, 0, 59), 60},
        {"2027 spring, the change", Utc(2027, 3, 28, 1, 0), 120},
        {"2027 autumn, a minute before", Utc(2027, 10, 31, 0, 59), 120},
        {"2027 autumn, the change", Utc(2027, 10, 31, 1, 0), 60},
        {"a Sunday a week before the last in March", Utc(2026, 3, 22, 12, 0), 60},
        {"New Year's night", Utc(2026, 12, 31, 23, 30), 60},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(xmltv::DanishOffsetAt(row.utc), row.offset);
    }
}

TEST(DanishLocalTimes, TheMissingHourMovesForwardAndTheRepeatedOneIsSummerUnlessThatGoesBack) {
    struct Row {
        const char* name;
        Minutes local;
        std::optional<Minutes> notBefore;
        const char* expected;
    };
    const Row rows[] = {
        {"winter", Utc(2026, 1, 15, 20, 0), {}, "20260115200000 +0100"},
        {"summer", Utc(2026, 7, 1, 20, 0), {}, "20260701200000 +0200"},
        {"2026 spring: last winter minute", Utc(2026, 3, 29, 1, 59), {}, "20260329015900 +0100"},
        {"2026 spring: 02:00 does not exist", Utc(2026, 3, 29, 2, 0), {}, "20260329030000 +0200"},
        {"2026 spring: 02:30 does not exist", Utc(2026, 3, 29, 2, 30), {}, "20260329033000 +0200"},
        {"2026 spring: 03:00 is summer", Utc(2026, 3, 29, 3, 0), {}, "20260329030000 +0200"},
        {"2027 spring: 02:59 does not exist", Utc(2027, 3, 28, 2, 59), {}, "20270328035900 +0200"},
        {"2026 autumn: 01:59 is summer", Utc(2026, 10, 25, 1, 59), {}, "20261025015900 +0200"},
        {"2026 autumn: 02:30 first pass", Utc(2026, 10, 25, 2, 30), {}, "20261025023000 +0200"},
        {"2026 autumn: 02:30 after 02:10 summer", Utc(2026, 10, 25, 2, 30), Utc(2026, 10, 25, 0, 10),
         "20261025023000 +0200"},
        {"2026 autumn: 02:30 at 02:30 summer itself", Utc(2026, 10, 25, 2, 30), Utc(2026, 10, 25, 0, 30),
         "20261025023000 +0200"},
        {"2026 autumn: 02:30 after 02:40 summer", Utc(2026, 10, 25, 2, 30), Utc(2026, 10, 25, 0, 40),
         "20261025023000 +0100"},
        {"2026 autumn: 03:00 is winter", Utc(2026, 10, 25, 3, 0), {}, "20261025030000 +0100"},
        {"2027 autumn: 02:00 first pass", Utc(2027, 10, 31, 2, 0), {}, "20271031020000 +0200"},
        {"2027 autumn: 02:59 after 02:15 winter", Utc(2027, 10, 31, 2, 59), Utc(2027, 10, 31, 1, 15),
         "20271031025900 +0100"},
        {"a bound outside the repeated hour changes nothing", Utc(2026, 7, 1, 20, 0), Utc(2026, 7, 1, 23, 0),
         "20260701200000 +0200"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Instant instant = xmltv::InstantOfDanishLocal(row.local, row.notBefore);
        EXPECT_EQ(xmltv::XmltvTime(instant), row.expected);
        EXPECT_EQ(xmltv::DanishOffsetAt(instant.utc), instant.offsetMinutes) << "offset agrees with the rule";
    }
    EXPECT_TRUE(xmltv::IsRepeatedLocalTime(Utc(2026, 10, 25, 2, 0)));
    EXPECT_TRUE(xmltv::IsRepeatedLocalTime(Utc(2026, 10, 25, 2, 59)));
    EXPECT_FALSE(xmltv::IsRepeatedLocalTime(Utc(2026, 10, 25, 1, 59)));
    EXPECT_FALSE(xmltv::IsRepeatedLocalTime(Utc(2026, 10, 25, 3, 0)));
    EXPECT_FALSE(xmltv::IsRepeatedLocalTime(Utc(2026, 3, 29, 2, 30)));
    EXPECT_FALSE(xmltv::IsRepeatedLocalTime(Utc(2026, 10, 18, 2, 30)));
}

TEST(XmltvTimes, LocalReadingOfTheInstantInItsOwnOffset) {
    EXPECT_EQ(xmltv::XmltvTime({Utc(2026, 12, 31, 23, 30), 60}), "20270101003000 +0100");
    EXPECT_EQ(xmltv::XmltvTime({Utc(2026, 6, 30, 22, 5), 120}), "20260701000500 +0200");
    EXPECT_EQ(xmltv::XmltvTime({Utc(1969, 12, 31, 23, 0), 60}), "19700101000000 +0100");
    EXPECT_EQ(xmltv::XmltvTime({Utc(2026, 6, 30, 22, 5), -90}), "20260630203500 -0130");
}

}  // namespace
