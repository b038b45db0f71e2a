// The command's clock: the time in Denmark, where the listings are, read
// from the machine's UTC clock by Denmark's rule whatever the machine's zone.
#pragma once

#include "platform/clock.h"

namespace cli {

// The Danish date and time of day (weekday included) at a UTC moment:
// UTC+2 from 01:00 UTC on the last Sunday of March to 01:00 UTC on the last
// Sunday of October, else UTC+1. Seconds and milliseconds as they are.
platform::LocalTime DanishTimeOf(const platform::LocalTime& utc);

// DanishTimeOf the current UTC time; what the command's Now() answers.
platform::LocalTime DanishNow();

}  // namespace cli
