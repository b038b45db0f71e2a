#include "text/text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace text {

long Find(std::string_view s, std::string_view what, long from) {
    if (from < 1 || static_cast<size_t>(from) > s.size() + 1) return 0;
    size_t at = s.find(what, static_cast<size_t>(from - 1));
    return at == std::string_view::npos ? 0 : static_cast<long>(at + 1);
}

long FindLast(std::string_view s, std::string_view what) {
    if (what.size() > s.size()) return 0;
    if (what.empty()) return static_cast<long>(s.size()) + 1;
    // Backwards by the first byte, comparing the rest only where it stands.
    const char first = what.front();
    const size_t rest = what.size() - 1;
    for (size_t at = s.size() - what.size() + 1; at-- > 0;)
        if (s[at] == first && std::memcmp(s.data() + at + 1, what.data() + 1, rest) == 0)
            return static_cast<long>(at) + 1;
    return 0;
}

std::string Cut(std::string_view s, long start, long length) {
    if (start < 1) start = 1;
    if (static_cast<size_t>(start) > s.size()) return {};
    size_t begin = static_cast<size_t>(start - 1);
    if (length < 0) return std::string(s.substr(begin));
    return std::string(s.substr(begin, static_cast<size_t>(length)));
}

std::string ReplaceEvery(std::string_view s, std::string_view from, std::string_view to) {
    if (from.empty()) return std::string(s);
    std::string out;
    out.reserve(s.size());
    size_t pos = 0;
    for (;;) {
        size_t at = s.find(from, pos);
        if (at == std::string_view::npos) break;
        out.append(s.substr(pos, at - pos));
        out.append(to);
        pos = at + from.size();
    }
    out.append(s.substr(pos));
    return out;
}

std::string UpperAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::string RegistryCase(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        unsigned char u = static_cast<unsigned char>(c);
        if ((u >= 'a' && u <= 'z') || (u >= 0xE0 && u <= 0xFE && u != 0xF7)) c = static_cast<char>(u - 32);
    }
    return out;
}

std::string TrimBlanks(std::string_view s) {
    size_t begin = s.find_first_not_of(' ');
    if (begin == std::string_view::npos) return {};
    size_t end = s.find_last_not_of(' ');
    return std::string(s.substr(begin, end - begin + 1));
}

static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

double ReadLeadingNumber(std::string_view s, std::string_view skip) {
    size_t i = 0;
    while (i < s.size() && skip.find(s[i]) != std::string_view::npos) ++i;
    size_t begin = i;
    // A few digits and then nothing that could continue the number (the
    // hours and minutes of a time, a listing id) are read exactly without
    // the general conversion.
    {
        size_t j = i;
        long whole = 0;
        while (j < s.size() && j - i < 9 && IsDigit(s[j])) whole = whole * 10 + (s[j++] - '0');
        if (j > i && (j == s.size() || (!IsDigit(s[j]) && s[j] != '.' && s[j] != 'e' && s[j] != 'E')))
            return static_cast<double>(whole);
    }
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    size_t digits = 0;
    while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
    }
    if (digits == 0) return 0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
        if (j < s.size() && IsDigit(s[j])) {
            while (j < s.size() && IsDigit(s[j])) ++j;
            i = j;
        }
    }
    std::string number(s.substr(begin, i - begin));
    double value = std::strtod(number.c_str(), nullptr);
    return std::isfinite(value)
               ? value
               : (value > 0 ? std::numeric_limits<double>::max() : std::numeric_limits<double>::lowest());
}

int RoundHalfEven(double value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0) return std::numeric_limits<int>::max();
    if (value <= -2147483648.0) return std::numeric_limits<int>::min();
    // nearbyint follows the current rounding mode, which is round-to-nearest
    // with ties to even unless somebody changed it; do the tie by hand so the
    // result never depends on the host's floating-point state.
    double lower = std::floor(value);
    double diff = value - lower;
    double result = lower;
    if (diff > 0.5 || (diff == 0.5 && std::fmod(lower, 2.0) != 0.0)) result = lower + 1;
    return static_cast<int>(result);
}

std::string FormatDecimal(double value) {
    if (value == 0) return "0";  // also turns -0 into "0"
    if (std::floor(value) == value && std::fabs(value) < 1e15) {
        // Exact in 64 bits, and the digits that "%.0f" would print.
        char buffer[32];
        auto written = std::to_chars(buffer, buffer + sizeof buffer, static_cast<long long>(value));
        return std::string(buffer, written.ptr);
    }
    char buffer[40];
    for (int precision = 1; precision <= 17; ++precision) {
        std::snprintf(buffer, sizeof buffer, "%.*g", precision, value);
        if (std::strtod(buffer, nullptr) == value) break;
    }
    return buffer;
}

std::string TwoDigits(int value) {
    if (value >= 0 && value <= 99)
        return {static_cast<char>('0' + value / 10), static_cast<char>('0' + value % 10)};
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02d", value);
    return buffer;
}

void AppendBlankingControls(std::string& out, std::string_view s) {
    size_t at = out.size();
    out.append(s);
    for (; at < out.size(); ++at)
        if (IsControl(out[at])) out[at] = ' ';
}

std::string BlankControls(std::string_view s) {
    std::string out;
    AppendBlankingControls(out, s);
    return out;
}

}  // namespace text
