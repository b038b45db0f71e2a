#include "cli/danish_clock.h"

#include "xmltv/danish_time.h"

namespace cli {

platform::LocalTime DanishTimeOf(const platform::LocalTime& utc) {
    xmltv::Minutes instant = xmltv::MinutesAt({utc.year, utc.month, utc.day}, utc.hour * 60 + utc.minute);
    xmltv::Minutes local = instant + xmltv::DanishOffsetAt(instant);
    // Whole days towards minus infinity, so that a moment before 1970 keeps
    // its minute of the day positive.
    long long days = local >= 0 ? local / 1440 : -((-local + 1439) / 1440);
    int minuteOfDay = static_cast<int>(local - days * 1440);
    xmltv::CivilDate date = xmltv::DateFromDays(days);
    return platform::LocalTime{date.year,        date.month,       date.day,   xmltv::Weekday(date),
                               minuteOfDay / 60, minuteOfDay % 60, utc.second, utc.millisecond};
}

platform::LocalTime DanishNow() { return DanishTimeOf(platform::UtcNow()); }

}  // namespace cli
