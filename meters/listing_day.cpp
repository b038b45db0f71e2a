#include "meters/listing_day.h"

#include "core/log.h"
#include "meters/guide_records.h"
#include "text/clock_time.h"
#include "text/danish_weekdays.h"
#include "text/text.h"

namespace meters {
namespace {

// The text between the first two double quotes after the last `label`.
std::string QuotedAfterLast(std::string_view guideText, std::string_view label) {
    long at = text::FindLast(guideText, label);
    if (at == 0) return {};
    long open = text::Find(guideText, "\"", at + static_cast<long>(label.size()));
    return open == 0 ? std::string() : TextUpTo(guideText, open + 1, "\"");
}

}  // namespace

ListingDayValues ReadListingDayValues(std::string_view guideText) {
    ListingDayValues values;
    values.day = QuotedAfterLast(guideText, "Day = ");
    values.lastDayEnd = QuotedAfterLast(guideText, "LastDayEnd = ");
    long first = text::Find(guideText, "==", 1);
    if (first != 0) values.firstStart = TextUpTo(guideText, first + 2, "##");
    long last = text::FindLast(guideText, "==");
    if (last != 0) values.lastEnd = TextUpTo(guideText, last + 9, "##");
    return values;
}

std::string ExpectedListingDay(const ListingDayValues& values, std::string_view now, int weekday) {
    const std::string today(text::DanishWeekdayName(weekday));
    const std::string yesterday(text::DanishWeekdayName(weekday + 6));
    // A day that is neither today's nor yesterday's (in any letter case) is
    // over whatever its last end says: a page's end of "99:35" would keep it
    // for good.
    std::string day = text::RegistryCase(values.day);
    if (day != text::RegistryCase(today) && day != text::RegistryCase(yesterday)) return today;
    // A last end that is no time of day (a start past 24:00 gave it) is as
    // missing, and the day runs only while it is today's.
    std::string_view lastEnd = text::IsClockTime(values.lastEnd) ? std::string_view(values.lastEnd) : "";
    if (!text::Later(now, lastEnd) && yesterday == values.day) return yesterday;
    if (!text::Earlier(now, lastEnd) && today != values.day) return today;
    return values.day;
}

bool SameDayMatching(const ListingDayValues& values, std::string_view now) {
    bool earlyMorning = text::Earlier(now, values.firstStart) && text::Later(now, values.lastDayEnd) &&
                        !text::Earlier(values.lastEnd, values.lastDayEnd);
    return !earlyMorning;
}

void DownloadNextListingDay(const std::string& channelKey, const ListingDayValues& values,
                            const std::string& expectedDay, guide::CallWait& wait) {
    if (guide::AskToDownload(channelKey, guide::DownloadKind::NextDay, wait) != guide::DownloadPermit::Start)
        return;
    if (core::LogLevelExactly1())
        core::WriteLogEntry(core::TimeStamp() + " " + channelKey + ".txt for " + values.day +
                          " har ikke flere udsendelser (" + expectedDay + ")");
    if (guide::DownloadWithinWait(channelKey, values.lastDayEnd, "1", guide::DownloadKind::NextDay, wait))
        guide::LoadChannelGuide(channelKey, wait);
}

}  // namespace meters
