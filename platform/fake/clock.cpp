// The settable clock of the doubles (fake::SetNow and the steady clock that
// only moves when a test or a wait moves it). A program that measures the
// real clock links platform/posix/clock.cpp in place of this file.
#include "platform/clock.h"

#include "platform/fake/fake_state.h"

namespace platform {

using fake::detail::S;

LocalTime Now() {
    ++S().clockReads;
    return S().localClock != nullptr ? S().localClock() : S().now;
}

// The doubles have one clock: the time a test sets reads as UTC here.
LocalTime UtcNow() { return S().now; }

void SetLocalClock(LocalTime (*clock)()) { S().localClock = clock; }

// The doubles' machine zone is UTC, as their UtcNow reads.
LocalTime LocalTimeAt(const LocalTime& utc) { return S().localZone != nullptr ? S().localZone(utc) : utc; }

void SetLocalZone(LocalTime (*timeOf)(const LocalTime& utc)) { S().localZone = timeOf; }

uint64_t SteadyMilliseconds() { return S().steadyMilliseconds; }

}  // namespace platform
