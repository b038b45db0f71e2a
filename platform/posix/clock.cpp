#include "platform/clock.h"

#include <time.h>

namespace platform {

namespace {

LocalTime (*setClock)() = nullptr;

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

uint64_t SteadyMilliseconds() {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000 + static_cast<uint64_t>(now.tv_nsec) / 1000000;
}

}  // namespace platform
