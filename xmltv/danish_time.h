// Dates, clock texts and Denmark's UTC offset for the XMLTV document.
//
// Everything here is the standard library's calendar (the proleptic
// Gregorian one, header-only arithmetic); the machine's own time zone is
// never consulted, so a guide written in
// Tokyo carries the same offsets as one written in Copenhagen.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace xmltv {

struct CivilDate {
    int year = 1970;
    int month = 1;  // 1..12
    int day = 1;    // 1..31
    friend bool operator==(const CivilDate&, const CivilDate&) = default;
};

// True for a real calendar date of the years 1 to 9999.
bool IsValidDate(int year, int month, int day);

// Days since 1970-01-01 (negative before it), and back.
long long DaysSinceEpoch(const CivilDate& date);
CivilDate DateFromDays(long long days);

CivilDate AddDays(const CivilDate& date, long long days);

// 0 Sunday to 6 Saturday.
int Weekday(const CivilDate& date);

// Minutes since 1970-01-01 00:00 of a clock, UTC or local as the name says.
using Minutes = long long;

inline Minutes MinutesAt(const CivilDate& date, int minuteOfDay) {
    return DaysSinceEpoch(date) * 1440 + minuteOfDay;
}

// The minute of the day of a clock text "HH:MM" with hours 00 to 24 and
// minutes 00 to 59 (so "24:25" gives 1465); nothing for any other text.
std::optional<int> ReadClockText(std::string_view hhmm);

// Denmark's offset from UTC in minutes at a UTC instant: 120 from 01:00 UTC
// on the last Sunday of March to 01:00 UTC on the last Sunday of October,
// else 60.
int DanishOffsetAt(Minutes utc);

// A moment as the document writes it: the UTC instant and the offset that
// its local reading carries.
struct Instant {
    Minutes utc = 0;
    int offsetMinutes = 60;
    friend bool operator==(const Instant&, const Instant&) = default;
};

// True when the local time occurs twice (the hour 02:00-02:59 on the night
// summer time ends).
bool IsRepeatedLocalTime(Minutes local);

// The instant of a Danish local time; `notBefore` is the instant it must
// not precede when that can be helped (the start of the programme before
// it, or a programme's own start for its stop). See the definition.
Instant InstantOfDanishLocal(Minutes local, std::optional<Minutes> notBefore);

// "YYYYMMDDhhmmss +hhmm" in the instant's own offset.
std::string XmltvTime(const Instant& instant);

}  // namespace xmltv
