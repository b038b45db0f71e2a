// Finding the show a "Program Oversigt" meter asks for in its channel's
// guide text, with its minute and percent figures.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "guide/downloads.h"
#include "meters/guide_records.h"
#include "meters/record_index.h"
#include "platform/clock.h"

namespace meters {

struct TimeFigures {
    // Minutes; whole numbers unless a damaged file holds odd times.
    double total = 0;
    double gone = 0;
    double left = 0;
    int percentGone = 0;
    int percentLeft = 0;
};

struct LookupResult {
    bool found = false;
    // Views into the listing's guide text, empty when nothing was found:
    // valid until anything can wait (a download may load a new text).
    ShowFieldViews show;
    TimeFigures figures;
};

// The position of the record `n` places after the last record on now (n >= 0),
// or n - 1 places after the last record whose gap before it holds now
// (n >= 1); 0 when the scan ends on none. A later match replaces an earlier
// one, whether it found a record or not.
// `index` is the guide text's own.
long FindShowRecord(std::string_view guideText, const RecordIndex& index, std::string_view now, int32_t n,
                    bool sameDayMatching);
// The same on a guide text indexed for the one lookup.
long FindShowRecord(std::string_view guideText, std::string_view now, int32_t n, bool sameDayMatching);

// The figures of a show from `start` to `end` at `now` (all HH:MM): a show
// across midnight ends 24 hours later, a start later than now puts now on
// the next day; percentages are rounded half to even, and values outside
// their range become 0.
TimeFigures ComputeTimeFigures(std::string_view start, std::string_view end, std::string_view now);

// The whole lookup on the channel's GuideTextTable element: decides the
// listing day, downloads the next one first when the cached day is over and
// the meter shows the current title (n = 0, "%program" in the template),
// then finds the show and computes its figures.
LookupResult LookUpShow(int32_t listingId, const std::string& channelKey, int32_t n,
                        const std::string& showTemplate, const platform::LocalTime& now, guide::CallWait& wait);

}  // namespace meters
