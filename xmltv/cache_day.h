// One guide cache file read for the XMLTV document: when it was downloaded,
// which weekday it lists, and its show lines split into fields.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "xmltv/danish_time.h"

namespace xmltv {

// The local date and time of a download.
struct DownloadStamp {
    CivilDate date;
    int secondOfDay = 0;
};

// The fields of a show line that their "##" closes, in order: start, end,
// title, description, category. A line cut short holds fewer than five.
struct ShowLine {
    std::vector<std::string> fields;
    bool Complete() const { return fields.size() == 5; }
    std::string_view Field(size_t index) const {
        return index < fields.size() ? std::string_view(fields[index]) : std::string_view();
    }
};

struct CachedDay {
    std::optional<DownloadStamp> downloaded;  // nothing when the source line is missing or unreadable
    std::string day;                          // the channel info line's Day; empty without that line
    std::vector<ShowLine> shows;              // every line that begins with "==", in file order
};

// Lines end with LF, a CR before it is dropped; lines that are neither the
// source line, a show line nor the channel info line are ignored.
CachedDay ReadCachedDay(std::string_view fileText);

// The "DD/MM/YYYY kl. HH:MM:SS" after the last " opdateret d. " of a source
// line; nothing unless it is a real date and time.
std::optional<DownloadStamp> ReadDownloadStamp(std::string_view sourceLine);

// The fields of one show line (beginning with "=="), each up to its "##".
ShowLine SplitShowLine(std::string_view line);

}  // namespace xmltv
