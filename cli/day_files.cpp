#include "cli/day_files.h"

#include "core/paths.h"
#include "guide/cache_file.h"
#include "platform/folders.h"
#include "text/danish_weekdays.h"
#include "xmltv/cache_day.h"
#include "xmltv/programme_times.h"

namespace cli {

std::optional<xmltv::CivilDate> ListingDateOf(std::string_view fileText, int dayNumber) {
    xmltv::CachedDay day = xmltv::ReadCachedDay(fileText);
    if (!day.downloaded || !text::WeekdayOfDanishName(day.day)) return std::nullopt;
    return xmltv::ListingDate(*day.downloaded, day.day, dayNumber);
}

xmltv::CivilDate SiteDay(const platform::LocalTime& now) {
    xmltv::CivilDate today{now.year, now.month, now.day};
    int second = now.hour * 3600 + now.minute * 60 + now.second;
    return second > 5 * 3600 ? today : xmltv::AddDays(today, -1);
}

xmltv::CivilDate CurrentListingDate(const platform::LocalTime& now, std::string_view cacheFileText) {
    std::optional<xmltv::CivilDate> date = ListingDateOf(cacheFileText, 1);
    return date ? *date : SiteDay(now);
}

bool HoldsDay(std::string_view fileText, const xmltv::CivilDate& current, int offset) {
    // The file was fetched for this offset, so its download date plus the
    // offset comes within a day or two of its listing date, and the weekday
    // settles which date it is.
    std::optional<xmltv::CivilDate> date = ListingDateOf(fileText, offset + 1);
    return date && *date == xmltv::AddDays(current, offset);
}

DayFilePlan PlanDayFile(const platform::LocalTime& now, const xmltv::CivilDate& current, int offset,
                        const FoundDayFile& file, bool mayDownload) {
    xmltv::CivilDate wanted = xmltv::AddDays(current, offset);
    long long siteOffset = xmltv::DaysSinceEpoch(wanted) - xmltv::DaysSinceEpoch(SiteDay(now));
    DayFilePlan fetch{siteOffset >= 0 && mayDownload ? DayFileStep::Fetch : DayFileStep::LeaveOut,
                      static_cast<int>(siteOffset)};
    if (!file.exists) return fetch;
    std::optional<xmltv::CivilDate> date = ListingDateOf(file.contents, offset + 1);
    if (date && xmltv::DaysSinceEpoch(*date) <= xmltv::DaysSinceEpoch(current))
        return mayDownload && fetch.step == DayFileStep::Fetch ? fetch : DayFilePlan{DayFileStep::Remove, 0};
    if (!date || !(*date == wanted)) return fetch;
    if (file.ageSeconds > DayFileMaxAgeSeconds && fetch.step == DayFileStep::Fetch) return fetch;
    return {DayFileStep::Keep, 0};
}

}  // namespace cli
