#include "xmltv/cache_day.h"

namespace xmltv {
namespace {

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// The number written by `count` decimal digits at `at`, or -1.
int DigitsAt(std::string_view s, size_t at, size_t count) {
    if (at + count > s.size()) return -1;
    int value = 0;
    for (size_t i = at; i < at + count; ++i) {
        if (s[i] < '0' || s[i] > '9') return -1;
        value = value * 10 + (s[i] - '0');
    }
    return value;
}

// The text between the first two double quotes after `label` in `line`.
std::string QuotedAfter(std::string_view line, std::string_view label) {
    size_t at = line.find(label);
    if (at == std::string_view::npos) return {};
    size_t open = line.find('"', at + label.size());
    if (open == std::string_view::npos) return {};
    size_t close = line.find('"', open + 1);
    return close == std::string_view::npos ? std::string()
                                           : std::string(line.substr(open + 1, close - open - 1));
}

}  // namespace

std::optional<DownloadStamp> ReadDownloadStamp(std::string_view sourceLine) {
    constexpr std::string_view label = " opdateret d. ";
    size_t at = sourceLine.rfind(label);
    if (at == std::string_view::npos) return std::nullopt;
    std::string_view stamp = sourceLine.substr(at + label.size());
    // DD/MM/YYYY kl. HH:MM:SS
    // 0123456789012345678901
    if (stamp.size() < 23 || stamp[2] != '/' || stamp[5] != '/' || stamp.substr(10, 5) != " kl. " ||
        stamp[17] != ':' || stamp[20] != ':')
        return std::nullopt;
    int day = DigitsAt(stamp, 0, 2), month = DigitsAt(stamp, 3, 2), year = DigitsAt(stamp, 6, 4);
    int hours = DigitsAt(stamp, 15, 2), minutes = DigitsAt(stamp, 18, 2), seconds = DigitsAt(stamp, 21, 2);
    if (!IsValidDate(year, month, day) || hours < 0 || hours > 23 || minutes < 0 || minutes > 59 ||
        seconds < 0 || seconds > 59)
        return std::nullopt;
    return DownloadStamp{{year, month, day}, hours * 3600 + minutes * 60 + seconds};
}

ShowLine SplitShowLine(std::string_view line) {
    ShowLine show;
    show.fields.reserve(5);
    size_t from = 2;
    while (show.fields.size() < 5) {
        size_t to = line.find("##", from);
        if (to == std::string_view::npos) break;
        show.fields.emplace_back(line.substr(from, to - from));
        from = to + 2;
    }
    return show;
}

CachedDay ReadCachedDay(std::string_view fileText) {
    CachedDay day;
    bool sourceLineSeen = false;
    size_t from = 0;
    while (from < fileText.size()) {
        size_t end = fileText.find('\n', from);
        std::string_view line = fileText.substr(from, end == std::string_view::npos ? end : end - from);
        from = end == std::string_view::npos ? fileText.size() : end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

        if (StartsWith(line, "==")) {
            day.shows.push_back(SplitShowLine(line));
        } else if (StartsWith(line, "[Channel Info: ")) {
            day.day = QuotedAfter(line, "Day = ");
        } else if (StartsWith(line, "[") && !sourceLineSeen && line.find(" opdateret d. ") != line.npos) {
            // The first source line dates the file; the writer puts it first.
            sourceLineSeen = true;
            day.downloaded = ReadDownloadStamp(line);
        }
    }
    return day;
}

}  // namespace xmltv
