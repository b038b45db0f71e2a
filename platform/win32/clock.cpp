#include "platform/clock.h"

#include <windows.h>

namespace platform {

LocalTime Now() {
    SYSTEMTIME t;
    GetLocalTime(&t);
    return LocalTime{t.wYear, t.wMonth, t.wDay, t.wDayOfWeek, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds};
}

uint64_t SteadyMilliseconds() {
    // GetTickCount wraps after 49.7 days (its 64-bit form is not on every
    // Windows the host runs on); each wrap seen adds 2^32. The plug-in runs
    // on one thread and asks often, so no wrap goes unseen.
    static DWORD last = 0;
    static uint64_t wraps = 0;
    DWORD now = GetTickCount();
    if (now < last) wraps += 1ull << 32;
    last = now;
    return wraps + now;
}

}  // namespace platform
