// The real clock in tests that read it: keeping clear of the moments where
// the sample site's listing day or the meters' freshness turns, and telling
// whether a minute turned between two calls.
#pragma once

#include <windows.h>

#include <string>

namespace wintest {

// The local clock's "HH:MM": a test that compares answers computed at
// different calls checks that this stayed the same across them.
inline std::string LocalMinuteText() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    char text[8];
    wsprintfA(text, "%02d:%02d", now.wHour, now.wMinute);
    return text;
}

// Waits while the clock is within two minutes before, or one minute after,
// local midnight (which makes every entry stale) or 05:00 (where the site's
// listing day turns, and the last show of a new day, which ends at 05:00,
// is the one on now). The tests take seconds; this keeps them clear of both.
inline void StayClearOfDayTurns() {
    for (;;) {
        SYSTEMTIME now;
        GetLocalTime(&now);
        int second = now.wHour * 3600 + now.wMinute * 60 + now.wSecond;
        bool nearTurn = false;
        for (int turn : {0, 24 * 3600, 5 * 3600})
            nearTurn = nearTurn || (second >= turn - 120 && second < turn + 60);
        if (!nearTurn) return;
        Sleep(5000);
    }
}

}  // namespace wintest
