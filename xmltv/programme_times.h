// The dates and instants of a channel's show lines, whose cache files hold
// only local clock texts.
#pragma once

#include <optional>
#include <string_view>

#include "xmltv/cache_day.h"
#include "xmltv/danish_time.h"

namespace xmltv {

// The date of listing day `dayNumber` (1 for the first file of a channel)
// downloaded at `downloaded`. With a Danish weekday name as `dayName`, the
// download date plus dayNumber - 1 days, moved to the nearest date (within
// three days either way) of that weekday. With any other day text, the
// download date (the day before when the download came before 05:00:00,
// while the listing day begun yesterday still ran) plus dayNumber - 1 days.
CivilDate ListingDate(const DownloadStamp& downloaded, std::string_view dayName, int dayNumber);

struct ProgrammeTimes {
    Instant start;
    Instant stop;
};

// Walks one channel's show lines in order, day after day, giving each its
// start and stop. Within a day a start earlier than the previous start (or
// a first start before 05:00) has passed midnight and moves to the next
// date; an end earlier than its start does the same, and an end written
// "24:MM" is 00:MM of the date after the start's. The night summer time
// ends is the exception: a time in the repeated hour that is still later
// than the start before it when read as winter time stays on its date.
class ChannelClock {
public:
    void BeginDay(const CivilDate& listingDate);

    // The times of the next show line; nothing when its start or end is not
    // a clock text (or no day has begun). A readable start moves the walk on
    // even when the end cannot be read.
    std::optional<ProgrammeTimes> Place(std::string_view start, std::string_view end);

private:
    std::optional<CivilDate> date_;
    std::optional<int> previousStartOfDay_;    // minute of the day, this listing day only
    std::optional<Minutes> previousStartUtc_;  // across listing days
};

}  // namespace xmltv
