#include "platform/clock.h"

#include <windows.h>

#include "platform/win32/tick_count.h"

namespace platform {

LocalTime Now() {
    SYSTEMTIME t;
    GetLocalTime(&t);
    return LocalTime{t.wYear, t.wMonth, t.wDay, t.wDayOfWeek, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds};
}

uint64_t SteadyMilliseconds() { return win32::TickCount64(); }

}  // namespace platform
