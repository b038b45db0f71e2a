#include "text/danish_weekdays.h"

#include <array>
#include <cstddef>

namespace text {

// Spelled with byte escapes so the Windows-1252 "ø" holds in every build,
// whatever execution character set the compiler uses.
std::string_view DanishWeekdayName(int weekday) {
    static const std::array<std::string_view, 7> names = {"S\xF8ndag", "Mandag", "Tirsdag",  "Onsdag",
                                                          "Torsdag",   "Fredag", "L\xF8rdag"};
    return names[static_cast<size_t>(((weekday % 7) + 7) % 7)];
}

std::optional<int> WeekdayOfDanishName(std::string_view name) {
    for (int weekday = 0; weekday < 7; ++weekday)
        if (DanishWeekdayName(weekday) == name) return weekday;
    return std::nullopt;
}

}  // namespace text
