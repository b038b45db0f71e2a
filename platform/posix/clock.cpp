#include "platform/clock.h"

#include <time.h>

namespace platform {

namespace {

LocalTime (*setClock)() = nullptr;
LocalTime (*setZone)(const LocalTime&) = nullptr;

LocalTime Read(bool utc) {
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    struct tm t;
    if (utc)
        gmtime_r(&now.tv_sec, &t);
    else
        localtime_r(&now.tv_sec, &t);
    return LocalTime{t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_wday,
                     t.tm_hour,        t.tm_min,     t.tm_sec,  static_cast<int>(now.tv_nsec / 1000000)};
}

}  // namespace

LocalTime Now() { return setClock != nullptr ? setClock() : Read(false); }

LocalTime UtcNow() { return Read(true); }

void SetLocalClock(LocalTime (*clock)()) { setClock = clock; }

LocalTime LocalTimeAt(const LocalTime& utc) {
    if (setZone != nullptr) return setZone(utc);
    struct tm u {};
    u.tm_year = utc.year - 1900;
    u.tm_mon = utc.month - 1;
    u.tm_mday = utc.day;
    u.tm_hour = utc.hour;
    u.tm_min = utc.minute;
    u.tm_sec = utc.second;
    time_t moment = timegm(&u);
    struct tm t;
    localtime_r(&moment, &t);
    return LocalTime{t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_wday,
                     t.tm_hour,        t.tm_min,     t.tm_sec,  utc.millisecond};
}

void SetLocalZone(LocalTime (*timeOf)(const LocalTime& utc)) { setZone = timeOf; }

uint64_t SteadyMilliseconds() {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000 + static_cast<uint64_t>(now.tv_nsec) / 1000000;
}

}  // namespace platform
