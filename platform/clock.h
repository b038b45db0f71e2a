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

// The current local date and time of day, or what the clock set with
// SetLocalClock answers.
LocalTime Now();

// The current date and time of day in UTC (the weekday too).
LocalTime UtcNow();

// From now on Now() answers `clock()` in place of the machine's local time;
// nullptr gives the machine's back. For the command, whose listings are in
// Denmark's time whatever the machine's zone; the library never sets it.
void SetLocalClock(LocalTime (*clock)());

// The local date and time at the UTC moment `utc`, in the zone that Now()
// reads: the machine's, or the one set with SetLocalZone.
LocalTime LocalTimeAt(const LocalTime& utc);

// From now on LocalTimeAt answers `timeOf(utc)`; nullptr gives the
// machine's zone back. Set beside SetLocalClock, with the same zone.
void SetLocalZone(LocalTime (*timeOf)(const LocalTime& utc));

// Milliseconds from some fixed moment, never going backwards: for measuring
// how long something has taken, whatever is done to the wall clock.
uint64_t SteadyMilliseconds();

}  // namespace platform
