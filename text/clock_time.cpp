#include "text/clock_time.h"

namespace text {

bool IsClockTime(std::string_view s) {
    auto digit = [&s](size_t i) { return s[i] >= '0' && s[i] <= '9'; };
    if (s.size() == 4) return digit(0) && s[1] == ':' && digit(2) && digit(3) && s[2] < '6';
    return s.size() == 5 && digit(0) && digit(1) && s[2] == ':' && digit(3) && digit(4) &&
           (s[0] - '0') * 10 + (s[1] - '0') < 24 && s[3] < '6';
}

}  // namespace text
