#include "cli/icalendar.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// The lines of a document, each without its CR LF; fails on a bare LF or CR.
std::vector<std::string> LinesOf(const std::string& document) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < document.size()) {
        size_t end = document.find("\r\n", at);
        EXPECT_NE(end, std::string::npos) << "no CR LF after " << document.substr(at);
        if (end == std::string::npos) break;
        std::string line = document.substr(at, end - at);
        EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << line;
        lines.push_back(line);
        at = end + 2;
    }
    return lines;
}

// The content lines, continuation lines joined to the line they continue.
std::vector<std::string> Unfolded(const std::vector<std::string>& lines) {
    std::vector<std::string> joined;
    for (const std::string& line : lines) {
        if (!line.empty() && line[0] == ' ' && !joined.empty())
            joined.back() += line.substr(1);
        else
            joined.push_back(line);
    }
    return joined;
}

TEST(CalendarText, EscapesWhatWouldEndOrSplitAValue) {
    struct Row {
        const char* name;
        const char* text;
        const char* escaped;
    };
    const Row rows[] = {
        {"plain", "Bonder\xC3\xB8ven", "Bonder\xC3\xB8ven"},
        {"backslash first", "a\\;b", "a\\\\\\;b"},
        {"comma", "Sport, nyheder", "Sport\\, nyheder"},
        {"LF", "a\nb", "a\\nb"},
        {"CR LF once", "a\r\nb", "a\\nb"},
        {"CR alone", "a\rb", "a\\nb"},
        {"a forged property", "x\r\nEND:VEVENT\r\nBEGIN:VEVENT", "x\\nEND:VEVENT\\nBEGIN:VEVENT"},
        {"other controls a blank", "a\x01\x1B[31mb\x7F", "a  [31mb "},
        {"colon kept", "Film: Titel", "Film: Titel"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(cli::CalendarText(row.text), row.escaped);
    }
}

TEST(FoldedLine, FoldsBefore75OctetsAndNeverInsideACharacter) {
    // "æ" is two octets: at every offset one of them lands on the cut.
    for (size_t prefix = 0; prefix < 4; ++prefix) {
        std::string line = "DESCRIPTION:" + std::string(prefix, 'x');
        for (int i = 0; i < 100; ++i) line += "\xC3\xA6";
        SCOPED_TRACE(prefix);
        std::string folded = cli::FoldedLine(line);
        std::vector<std::string> lines = LinesOf(folded);
        ASSERT_GT(lines.size(), 2u);
        for (size_t i = 0; i < lines.size(); ++i) {
            EXPECT_LE(lines[i].size(), 75u);
            if (i > 0) EXPECT_EQ(lines[i][0], ' ');
            // Each physical line is whole UTF-8: it neither begins nor ends mid-character.
            std::string body = i > 0 ? lines[i].substr(1) : lines[i];
            EXPECT_NE(static_cast<unsigned char>(body.front()) & 0xC0, 0x80u) << i;
            EXPECT_NE(static_cast<unsigned char>(body.back()) & 0xE0, 0xC0u) << i;
        }
        EXPECT_EQ(Unfolded(lines), std::vector<std::string>{line});
    }
    // Up to 75 octets stay one line; the 76th begins a second.
    EXPECT_EQ(cli::FoldedLine(std::string(75, 'a')), std::string(75, 'a') + "\r\n");
    EXPECT_EQ(cli::FoldedLine(std::string(76, 'a')), std::string(75, 'a') + "\r\n a\r\n");
    // A four-octet character stays whole too.
    std::string emoji = std::string(73, 'a') + "\xF0\x9F\x93\xBA";
    EXPECT_EQ(cli::FoldedLine(emoji), std::string(73, 'a') + "\r\n \xF0\x9F\x93\xBA\r\n");
}

TEST(CalendarUtcTime, MinutesAsUtcStamps) {
    EXPECT_EQ(cli::CalendarUtcTime(0), "19700101T000000Z");
    // 31 December 2026 23:59 UTC and the minute after, into 2027.
    xmltv::Minutes lastMinute = xmltv::MinutesAt({2026, 12, 31}, 23 * 60 + 59);
    EXPECT_EQ(cli::CalendarUtcTime(lastMinute), "20261231T235900Z");
    EXPECT_EQ(cli::CalendarUtcTime(lastMinute + 1), "20270101T000000Z");
    EXPECT_EQ(cli::CalendarUtcTime(-1), "19691231T235900Z");
}

TEST(CalendarDocument, OneEventAShowWithItsAlarmAndNoForgedLines) {
    cli::CalendarEvent event;
    event.uid = "20261231T200000Z-dr1-3@sendora";
    event.startUtc = xmltv::MinutesAt({2026, 12, 31}, 20 * 60);
    event.stopUtc = event.startUtc + 45;
    event.summary = "Nyt\xC3\xA5r\r\nATTENDEE:mailto:x@example.org";
    event.description = "Fyrv\xC3\xA6rkeri; musik, dans";
    event.location = "DR1";
    event.categories = {"Underholdning", "Musik, live"};
    event.alarmMinutesBefore = 15;
    cli::CalendarEvent plain = event;
    plain.uid = "other";
    plain.description.clear();
    plain.categories.clear();
    plain.alarmMinutesBefore.reset();

    std::string document =
        cli::CalendarDocument({event, plain}, xmltv::MinutesAt({2026, 12, 31}, 19 * 60 + 5));
    std::vector<std::string> lines = Unfolded(LinesOf(document));
    const std::vector<std::string> expected = {
        "BEGIN:VCALENDAR",
        "VERSION:2.0",
        "PRODID:-//Sendora//Sendora " SENDORA_VERSION "//DA",
        "CALSCALE:GREGORIAN",
        "BEGIN:VEVENT",
        "UID:20261231T200000Z-dr1-3@sendora",
        "DTSTAMP:20261231T190500Z",
        "DTSTART:20261231T200000Z",
        "DTEND:20261231T204500Z",
        "SUMMARY:Nyt\xC3\xA5r\\nATTENDEE:mailto:x@example.org",
        "DESCRIPTION:Fyrv\xC3\xA6rkeri\\; musik\\, dans",
        "LOCATION:DR1",
        "CATEGORIES:Underholdning,Musik\\, live",
        "BEGIN:VALARM",
        "ACTION:DISPLAY",
        "DESCRIPTION:Nyt\xC3\xA5r\\nATTENDEE:mailto:x@example.org",
        "TRIGGER:-PT15M",
        "END:VALARM",
        "END:VEVENT",
        "BEGIN:VEVENT",
        "UID:other",
        "DTSTAMP:20261231T190500Z",
        "DTSTART:20261231T200000Z",
        "DTEND:20261231T204500Z",
        "SUMMARY:Nyt\xC3\xA5r\\nATTENDEE:mailto:x@example.org",
        "LOCATION:DR1",
        "END:VEVENT",
        "END:VCALENDAR",
    };
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(cli::CalendarDocument({}, 0),
              "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Sendora//Sendora " SENDORA_VERSION
              "//DA\r\nCALSCALE:GREGORIAN\r\nEND:VCALENDAR\r\n");
}

}  // namespace
