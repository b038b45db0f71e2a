// Which listing day ought to be on now, and the download of the next one
// when the cached day has run out.
#pragma once

#include <string>
#include <string_view>

#include "guide/downloads.h"

namespace meters {

// The values of a guide text that tell which listing day it holds; all
// empty for an empty guide text.
struct ListingDayValues {
    std::string day;         // between the quotes after the last "Day = "
    std::string lastDayEnd;  // between the quotes after the last "LastDayEnd = "
    std::string firstStart;  // the start of the first show line
    std::string lastEnd;     // the end of the last show line
};

ListingDayValues ReadListingDayValues(std::string_view guideText);

// The name of the listing day that ought to be on at `now` (HH:MM) on
// `weekday`: yesterday's while the cached day still runs past midnight,
// today's once the cached day is over (a Day that is neither today's nor
// yesterday's always is; a last end that is no time of day counts as none),
// else the cached Day.
std::string ExpectedListingDay(const ListingDayValues& values, std::string_view now, int weekday);

// False in the early morning, after the previous listing day's end and
// before the cached day's first show: then the cached day's shows after
// midnight are on now only as shows across midnight.
bool SameDayMatching(const ListingDayValues& values, std::string_view now);

// Logs the change of listing day (at log level exactly 1), downloads the
// channel's next listing day and loads it into GuideTextTable, within the
// call's wait. While the channel's download is under way it does nothing:
// the old day stays until that download has ended.
void DownloadNextListingDay(const std::string& channelKey, const ListingDayValues& values,
                            const std::string& expectedDay, guide::CallWait& wait);

}  // namespace meters
