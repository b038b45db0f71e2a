// Cutting a listing page into the guide text of one channel's day.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/clock.h"

namespace guide {

// The most bytes of one field of a show line, and of the day text: a real
// title or description is under 1 KB, while a field whose closing "<"
// never comes would run to the end of the page. Longer ones are cut there.
inline constexpr size_t MostFieldBytes = 64 * 1024;

// The most bytes of the show block: the scan appends no line that would
// take it past this, so that a page of the largest size the transfers take
// (8 MiB) makes a guide cache file of at most twice its size, however its
// markers repeat the same long field.
inline constexpr size_t MostShowBlockBytes = 12 * 1024 * 1024;

// "0" when `now` is later than 05:00:00, else `dayOffset` unchanged: before
// five in the morning the listing day that began yesterday is still current.
std::string EffectiveDayOffset(const platform::LocalTime& now, const std::string& dayOffset);

// The text between the page's first "&nbsp;&nbsp;" and the following "d.",
// without the one character just before "d." (Fredag for "Fredag d. ..."),
// cut at MostFieldBytes, its control characters as blanks.
std::string DayText(std::string_view page);

// The end of a page's last show: its start (hours at characters 1-2, minutes
// at 4-5, non-numbers counting 0) plus 35 minutes as HH:MM, the hour 24 and
// above kept; below one hour the hour reads "0". A start at or past 24:00
// is no time of day and ends as an empty one does, at "0:35".
std::string ComputedEndTime(const std::string& startText);

struct ScrapedListing {
    std::string dayText;
    std::string guideText;  // source line, show lines, channel info line (no CR LF after it)
};

// Cuts a listing page into the guide text before the category pages: show
// lines with "[category]" placeholders and normalised fields, and the channel
// info line with `lastDayEnd`, or with the last show's end when it is "0".
// `now` dates the source line. Ends on every page; every field is cut at
// MostFieldBytes, with its control characters (line breaks included) as
// blanks, and the block at MostShowBlockBytes.
ScrapedListing ScrapeListingPage(std::string_view page, const std::string& channel,
                                 const std::string& listingId, const std::string& lastDayEnd,
                                 const platform::LocalTime& now);

}  // namespace guide
