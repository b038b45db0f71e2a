// A time of day as the listings write it.
#pragma once

#include <string_view>

namespace text {

// True for "H:MM" and "HH:MM" with an hour below 24 and minutes below 60:
// a time a show can start or end at. "24:00", "99:00", a blank or anything
// longer is no time of day.
bool IsClockTime(std::string_view s);

}  // namespace text
