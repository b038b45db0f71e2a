#include "text/clock_time.h"

#include <gtest/gtest.h>

namespace {

TEST(IsClockTime, OnlyTimesOfDayWithOneOrTwoHourDigits) {
    struct Row {
        const char* text;
        bool expected;
    };
    const Row rows[] = {
        {"00:00", true},
        {"23:59", true},
        {"9:05", true},
        {"05:00", true},
        {"24:00", false},
        {"99:00", false},
        {"23:60", false},
        {"9:60", false},
        {"", false},
        {"1830", false},
        {"18.30", false},
        {"18:3", false},
        {"018:30", false},
        {" 8:30", false},
        {"18:30 ", false},
        {"a8:30", false},
        {"18:3x", false},
        {"18:30\x9B"
         "1;1H",
         false},
        {"N/A", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(text::IsClockTime(row.text), row.expected);
    }
}

}  // namespace
