// The coming shows whose title or description holds a text, on the
// channels' listing days as the cache and day files hold them: what `find`
// lists and the saved searches of `remind` match.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cli/icalendar.h"
#include "xmltv/danish_time.h"

namespace cli {

// True when `text` (a site text, its references decoded first) holds
// `wanted` (as typed) ignoring letter case: a to z and the Latin-1 letters,
// Æ/æ, Ø/ø and Å/å among them.
bool HoldsIgnoringCase(std::string_view text, std::string_view wanted);

// One show found, its texts in UTF-8 as people read them (references
// decoded, blanks at the ends trimmed; "N/A" fields empty).
struct FoundShow {
    xmltv::Instant start, stop;
    size_t channelOrder = 0;  // the channel's place among the keys searched
    std::string channelKey;   // Windows-1252, as the program-ID table has it
    std::string channel, title, description, category;
};

// The shows of the channels' first `days` listing days (already made ready)
// that hold `wanted` in their title or description and end after
// `endsAfterUtc`, by start, the channel searched first before the others
// at the same minute. Lines that cannot be placed in time are left out.
std::vector<FoundShow> FindShows(const std::vector<std::string>& keys, int days, std::string_view wanted,
                                 xmltv::Minutes endsAfterUtc);

// The current minute in UTC, read from the command's Danish clock.
xmltv::Minutes CurrentUtcMinute();

// The show as a calendar event: its channel as the place, its category
// (when it has one) as the category. The UID is made of its start and its
// channel (key and listing id), so the same show has the same one in every run.
CalendarEvent ShowEvent(const FoundShow& show);

// "HH:MM" of an instant on Denmark's clock.
std::string DanishClockText(const xmltv::Instant& instant);

// The first line of a text, its blanks at the ends trimmed.
std::string FirstLineOf(const std::string& text);

}  // namespace cli
