#include "xmltv/danish_time.h"

#include <chrono>

namespace xmltv {
namespace {

namespace chrono = std::chrono;

chrono::sys_days SysDays(const CivilDate& date) {
    return chrono::sys_days{chrono::year{date.year} / chrono::month{static_cast<unsigned>(date.month)} /
                            chrono::day{static_cast<unsigned>(date.day)}};
}

// 01:00 UTC on the last Sunday of `month`, the moment summer time begins
// (March) or ends (October) everywhere in the European Union.
Minutes ChangeAtLastSunday(int year, unsigned month) {
    chrono::sys_days sunday{chrono::year{year} / chrono::month{month} / chrono::Sunday[chrono::last]};
    return sunday.time_since_epoch().count() * 1440LL + 60;
}

std::string Digits(long long value, int width) {
    std::string out(static_cast<size_t>(width), '0');
    for (int i = width - 1; i >= 0 && value > 0; --i, value /= 10)
        out[static_cast<size_t>(i)] = static_cast<char>('0' + value % 10);
    return out;
}

}  // namespace

bool IsValidDate(int year, int month, int day) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31) return false;
    return (chrono::year{year} / chrono::month{static_cast<unsigned>(month)} / chrono::day{static_cast<unsigned>(day)})
        .ok();
}

long long DaysSinceEpoch(const CivilDate& date) { return SysDays(date).time_since_epoch().count(); }

CivilDate DateFromDays(long long days) {
    chrono::year_month_day date{chrono::sys_days{chrono::days{days}}};
    return {static_cast<int>(date.year()), static_cast<int>(static_cast<unsigned>(date.month())),
            static_cast<int>(static_cast<unsigned>(date.day()))};
}

CivilDate AddDays(const CivilDate& date, long long days) { return DateFromDays(DaysSinceEpoch(date) + days); }

int Weekday(const CivilDate& date) { return static_cast<int>(chrono::weekday{SysDays(date)}.c_encoding()); }

std::optional<int> ReadClockText(std::string_view hhmm) {
    auto digit = [&](size_t i) { return hhmm[i] >= '0' && hhmm[i] <= '9'; };
    if (hhmm.size() != 5 || hhmm[2] != ':' || !digit(0) || !digit(1) || !digit(3) || !digit(4))
        return std::nullopt;
    int hours = (hhmm[0] - '0') * 10 + (hhmm[1] - '0');
    int minutes = (hhmm[3] - '0') * 10 + (hhmm[4] - '0');
    if (hours > 24 || minutes > 59) return std::nullopt;
    return hours * 60 + minutes;
}

int DanishOffsetAt(Minutes utc) {
    int year = DateFromDays(utc >= 0 ? utc / 1440 : (utc - 1439) / 1440).year;
    bool summer = utc >= ChangeAtLastSunday(year, 3) && utc < ChangeAtLastSunday(year, 10);
    return summer ? 120 : 60;
}

bool IsRepeatedLocalTime(Minutes local) {
    return DanishOffsetAt(local - 120) == 120 && DanishOffsetAt(local - 60) == 60;
}

// A local time is read as winter time (UTC+1) or summer time (UTC+2),
// whichever reading Denmark's rule confirms at the resulting instant.
// - Neither confirms it: the time lies in the hour skipped when summer time
//   begins (02:00-02:59 on the last Sunday of March), and it moves forward by
//   that hour, as a clock put forward would show it: 02:30 is 03:30 +0200.
// - Both confirm it: the time lies in the hour repeated when summer time ends
//   (02:00-02:59 on the last Sunday of October). It is the first pass, summer
//   time, unless that instant would precede `notBefore` (the programme
//   before it already started later), and then the second pass, winter
//   time, so a channel's starts, and a programme's stop after its start,
//   never go backwards.
Instant InstantOfDanishLocal(Minutes local, std::optional<Minutes> notBefore) {
    bool winterHolds = DanishOffsetAt(local - 60) == 60;
    bool summerHolds = DanishOffsetAt(local - 120) == 120;
    if (winterHolds && summerHolds) {
        if (notBefore && local - 120 < *notBefore) return {local - 60, 60};
        return {local - 120, 120};
    }
    if (summerHolds) return {local - 120, 120};
    if (winterHolds) return {local - 60, 60};
    return {local - 60, 120};
}

std::string XmltvTime(const Instant& instant) {
    Minutes local = instant.utc + instant.offsetMinutes;
    long long days = local >= 0 ? local / 1440 : (local - 1439) / 1440;
    long long minuteOfDay = local - days * 1440;
    CivilDate date = DateFromDays(days);
    int offset = instant.offsetMinutes < 0 ? -instant.offsetMinutes : instant.offsetMinutes;
    return Digits(date.year, 4) + Digits(date.month, 2) + Digits(date.day, 2) + Digits(minuteOfDay / 60, 2) +
           Digits(minuteOfDay % 60, 2) + "00 " + (instant.offsetMinutes < 0 ? "-" : "+") +
           Digits(offset / 60, 2) + Digits(offset % 60, 2);
}

}  // namespace xmltv
