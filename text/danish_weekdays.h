// The Danish names of the weekdays, as the listing pages and the guide
// files write them.
#pragma once

#include <optional>
#include <string_view>

namespace text {

// The name of a weekday in Windows-1252, 0 Sunday ("Søndag") to 6 Saturday
// ("Lørdag"), any whole number taken modulo 7; the weekday of an exact
// name, or nothing.
std::string_view DanishWeekdayName(int weekday);
std::optional<int> WeekdayOfDanishName(std::string_view name);

}  // namespace text
