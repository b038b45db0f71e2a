// The later listing days of `sendora xmltv`: one file per channel and day
// in a folder of their own ("Dage" in the cache folder), so that the meters'
// cache files are never touched, and the rule that keeps them current.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "xmltv/danish_time.h"

namespace cli {

// How long a later day's file is used before it is downloaded again: the
// site may still change a coming day.
inline constexpr double DayFileMaxAgeSeconds = 12 * 3600;

// The days after the current one a channel may have files for.
inline constexpr int MostDayOffsets = 6;

// The listing date a file in the cache-file format holds, as the XMLTV
// document dates it (its download date and its Day's weekday, `dayNumber`
// days on from the download, 1 for the first); nothing when the file has no
// readable download date or no weekday name as its Day, as a file written
// after a failed fetch has not.
std::optional<xmltv::CivilDate> ListingDateOf(std::string_view fileText, int dayNumber);

// The listing day the site counts its day offsets from: today when `now` is
// later than 05:00:00, else yesterday.
xmltv::CivilDate SiteDay(const platform::LocalTime& now);

// The date of the channel's current listing day: its cache file's, or the
// site's day when that file is missing or unreadable.
xmltv::CivilDate CurrentListingDate(const platform::LocalTime& now, std::string_view cacheFileText);

// A day file as it is found on disk.
struct FoundDayFile {
    bool exists = false;
    double ageSeconds = 0;
    std::string contents;
};

enum class DayFileStep {
    Keep,      // it holds its day: use it
    Fetch,     // download it (again) with `dayOffset`
    Remove,    // its day has begun or is over: delete it
    LeaveOut,  // not the day it should be and not to be downloaded: leave it, use it not
};

struct DayFilePlan {
    DayFileStep step = DayFileStep::LeaveOut;
    int dayOffset = 0;  // for Fetch: the site's day offset ("Dato") of the day wanted
};

// What to do with the file of `offset` days after the current listing day
// (`current`). A file whose day is the current one or earlier is removed
// (or fetched anew); one that is missing, unreadable, of another day or
// older than DayFileMaxAgeSeconds is fetched when downloads are allowed.
// Without downloads an old file of the right day is kept, a missing or
// wrong one left out. A day the site cannot be asked for (before its own
// current day) is left out.
DayFilePlan PlanDayFile(const platform::LocalTime& now, const xmltv::CivilDate& current, int offset,
                        const FoundDayFile& file, bool mayDownload);

// True when `fileText` holds the listing day `offset` days after `current`.
bool HoldsDay(std::string_view fileText, const xmltv::CivilDate& current, int offset);

}  // namespace cli
