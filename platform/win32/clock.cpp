#include "platform/clock.h"

#include <windows.h>

#include "platform/win32/tick_count.h"

namespace platform {

namespace {

LocalTime (*setClock)() = nullptr;
LocalTime (*setZone)(const LocalTime&) = nullptr;

LocalTime FromSystemTime(const SYSTEMTIME& t) {
    return LocalTime{t.wYear, t.wMonth, t.wDay, t.wDayOfWeek, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds};
}

}  // namespace

LocalTime Now() {
    if (setClock != nullptr) return setClock();
    SYSTEMTIME t;
    GetLocalTime(&t);
    return FromSystemTime(t);
}

LocalTime UtcNow() {
    SYSTEMTIME t;
    GetSystemTime(&t);
    return FromSystemTime(t);
}

void SetLocalClock(LocalTime (*clock)()) { setClock = clock; }

LocalTime LocalTimeAt(const LocalTime& utc) {
    if (setZone != nullptr) return setZone(utc);
    SYSTEMTIME u{};
    u.wYear = static_cast<WORD>(utc.year);
    u.wMonth = static_cast<WORD>(utc.month);
    u.wDay = static_cast<WORD>(utc.day);
    u.wHour = static_cast<WORD>(utc.hour);
    u.wMinute = static_cast<WORD>(utc.minute);
    u.wSecond = static_cast<WORD>(utc.second);
    SYSTEMTIME local;
    // The zone's rule of that year, as GetLocalTime applies it (XP-era call).
    if (!SystemTimeToTzSpecificLocalTime(nullptr, &u, &local)) return utc;
    return FromSystemTime(local);
}

void SetLocalZone(LocalTime (*timeOf)(const LocalTime& utc)) { setZone = timeOf; }

uint64_t SteadyMilliseconds() { return win32::TickCount64(); }

}  // namespace platform
