// The shows as an iCalendar document (RFC 5545) that any calendar imports:
// one event a show, times in UTC, texts escaped and lines folded as the
// format asks.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "xmltv/danish_time.h"

namespace cli {

// One show as a calendar event; texts in UTF-8.
struct CalendarEvent {
    std::string uid;  // the same for the same show in every run
    xmltv::Minutes startUtc = 0;
    xmltv::Minutes stopUtc = 0;
    std::string summary, description, location;
    std::vector<std::string> categories;
    std::optional<int> alarmMinutesBefore;  // a display alarm this many minutes before its start
};

// A TEXT value: backslash, ";" and "," escaped, a line break (LF, CR LF or
// CR alone) as "\n", every other control character a blank, so that no
// text can end its property or begin another.
std::string CalendarText(std::string_view utf8);

// One content line with its CR LF: folded before 75 octets (a CR LF and a
// blank before each further part), never inside a UTF-8 character.
std::string FoldedLine(std::string_view line);

// "YYYYMMDDTHHMMSSZ" of a UTC minute.
std::string CalendarUtcTime(xmltv::Minutes utc);

// The whole document: VCALENDAR around one VEVENT an event, each stamped
// `stampUtc` (when the document was made). Empty events give a valid
// calendar without events.
std::string CalendarDocument(const std::vector<CalendarEvent>& events, xmltv::Minutes stampUtc);

}  // namespace cli
