#include "xmltv/danish_time.h"

#include <array>

namespace xmltv {
namespace {

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

// 01:00 UTC on the last Sunday of `month`, the moment summer time begins
// (March) or ends (October) everywhere in the European Union.
Minutes ChangeAtLastSunday(int year, int month) {
    CivilDate last{year, month, DaysInMonth(year, month)};
    CivilDate sunday = AddDays(last, -Weekday(last));
    return MinutesAt(sunday, 60);
}

std::string Digits(long long value, int width) {
    std::string out(static_cast<size_t>(width), '0');
    for (int i = width - 1; i >= 0 && value > 0; --i, value /= 10)
        out[static_cast<size_t>(i)] = static_cast<char>('0' + value % 10);
    return out;
}

}  // namespace

bool IsValidDate(int year, int month, int day) {
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
           day <= DaysInMonth(year, month);
}

// Days from a civil date in eras of 400 years (146097 days each), counting
// years from March so that the leap day ends a year.
long long DaysSinceEpoch(const CivilDate& date) {
    long long y = date.year - (date.month <= 2 ? 1 : 0);
    long long era = (y >= 0 ? y : y - 399) / 400;
    long long yearOfEra = y - era * 400;
    long long monthFromMarch = date.month + (date.month > 2 ? -3 : 9);
    long long dayOfYear = (153 * monthFromMarch + 2) / 5 + date.day - 1;
    long long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

CivilDate DateFromDays(long long days) {
    days += 719468;
    long long era = (days >= 0 ? days : days - 146096) / 146097;
    long long dayOfEra = days - era * 146097;
    long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    long long monthFromMarch = (5 * dayOfYear + 2) / 153;
    int day = static_cast<int>(dayOfYear - (153 * monthFromMarch + 2) / 5 + 1);
    int month = static_cast<int>(monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9);
    int year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
    return {year, month, day};
}

CivilDate AddDays(const CivilDate& date, long long days) { return DateFromDays(DaysSinceEpoch(date) + days); }

int Weekday(const CivilDate& date) {
    long long days = DaysSinceEpoch(date);  // 1970-01-01 was a Thursday
    return static_cast<int>(((days + 4) % 7 + 7) % 7);
}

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
