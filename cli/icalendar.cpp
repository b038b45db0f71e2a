#include "cli/icalendar.h"

#include "text/text.h"

namespace cli {

std::string CalendarText(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (size_t at = 0; at < utf8.size(); ++at) {
        char c = utf8[at];
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case ';':
                out += "\\;";
                break;
            case ',':
                out += "\\,";
                break;
            case '\r':
                if (at + 1 < utf8.size() && utf8[at + 1] == '\n') ++at;
                out += "\\n";
                break;
            case '\n':
                out += "\\n";
                break;
            default:
                out += (static_cast<unsigned char>(c) < 0x20 || c == '\x7F') ? ' ' : c;
        }
    }
    return out;
}

std::string FoldedLine(std::string_view line) {
    constexpr size_t MostOctets = 75;
    std::string out;
    size_t room = MostOctets;
    while (line.size() > room) {
        // Back off from the cut over continuation bytes (10xxxxxx), so that
        // a character is never split across two lines.
        size_t cut = room;
        while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
        out.append(line.substr(0, cut));
        out += "\r\n ";
        line.remove_prefix(cut);
        room = MostOctets - 1;  // the blank that begins a continuation counts
    }
    out.append(line);
    return out + "\r\n";
}

std::string CalendarUtcTime(xmltv::Minutes utc) {
    long long days = utc >= 0 ? utc / 1440 : -((-utc + 1439) / 1440);
    int minute = static_cast<int>(utc - days * 1440);
    xmltv::CivilDate date = xmltv::DateFromDays(days);
    return std::to_string(date.year) + text::TwoDigits(date.month) + text::TwoDigits(date.day) + "T" +
           text::TwoDigits(minute / 60) + text::TwoDigits(minute % 60) + "00Z";
}

namespace {

void AddLine(std::string& out, std::string_view name, std::string_view value) {
    out += FoldedLine(std::string(name) + ":" + std::string(value));
}

}  // namespace

std::string CalendarDocument(const std::vector<CalendarEvent>& events, xmltv::Minutes stampUtc) {
    std::string out;
    AddLine(out, "BEGIN", "VCALENDAR");
    AddLine(out, "VERSION", "2.0");
    AddLine(out, "PRODID", "-//Sendora//Sendora " SENDORA_VERSION "//DA");
    AddLine(out, "CALSCALE", "GREGORIAN");
    std::string stamp = CalendarUtcTime(stampUtc);
    for (const CalendarEvent& event : events) {
        AddLine(out, "BEGIN", "VEVENT");
        AddLine(out, "UID", CalendarText(event.uid));
        AddLine(out, "DTSTAMP", stamp);
        AddLine(out, "DTSTART", CalendarUtcTime(event.startUtc));
        AddLine(out, "DTEND", CalendarUtcTime(event.stopUtc));
        AddLine(out, "SUMMARY", CalendarText(event.summary));
        if (!event.description.empty()) AddLine(out, "DESCRIPTION", CalendarText(event.description));
        AddLine(out, "LOCATION", CalendarText(event.location));
        std::string categories;
        for (const std::string& category : event.categories)
            categories += (categories.empty() ? "" : ",") + CalendarText(category);
        if (!categories.empty()) AddLine(out, "CATEGORIES", categories);
        if (event.alarmMinutesBefore) {
            AddLine(out, "BEGIN", "VALARM");
            AddLine(out, "ACTION", "DISPLAY");
            AddLine(out, "DESCRIPTION", CalendarText(event.summary));
            AddLine(out, "TRIGGER", "-PT" + std::to_string(*event.alarmMinutesBefore) + "M");
            AddLine(out, "END", "VALARM");
        }
        AddLine(out, "END", "VEVENT");
    }
    AddLine(out, "END", "VCALENDAR");
    return out;
}

}  // namespace cli
