// `sendora guide`: what is on now across channels, one row a channel.
#pragma once

#include <string>
#include <vector>

#include "platform/clock.h"

namespace cli {

// The moment "HH:MM" of the listing day that `now` lies in: the listing day
// runs from 05:00 to 05:00 the next morning, so an earlier time is the
// night after the day.
platform::LocalTime ListingDayMoment(const platform::LocalTime& now, const std::string& hhmm);

// One row of the guide, its texts in UTF-8 as people read them.
struct GuideRow {
    std::string channel;
    bool showOn = false;
    // The show on now: start and end as the meter answered them (shown only
    // when they are times of day); title: the no-show text when none is on.
    std::string start, end, title;
    int percentGone = 0;
    std::vector<std::string> next;  // "HH:MM title" of each next show
};

// The rows laid out in `columns` columns (0: as wide as they are), the
// columns aligned; with colour, in the terminal's escape sequences.
std::string GuideTable(const std::vector<GuideRow>& rows, int columns, bool colour);

}  // namespace cli
