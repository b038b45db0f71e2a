// Clock service: the local wall-clock time and a steady millisecond count.
#pragma once

#include <cstdint>

namespace platform {

struct LocalTime {
    int year = 2000;
    int month = 1;  // 1 to 12
    int day = 1;    // 1 to 31
    int weekday = 6;  // 0 Sunday to 6 Saturday
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
};

// The current local date and time of day.
LocalTime Now();

// Milliseconds from some fixed moment, never going backwards: for measuring
// how long something has taken, whatever is done to the wall clock.
uint64_t SteadyMilliseconds();

}  // namespace platform
