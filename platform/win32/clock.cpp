#include "platform/clock.h"

#include <windows.h>

#include "platform/win32/tick_count.h"

namespace platform {

namespace {

LocalTime (*setClock)() = nullptr;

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

uint64_t SteadyMilliseconds() { return win32::TickCount64(); }

}  // namespace platform
