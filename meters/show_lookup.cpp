#include "meters/show_lookup.h"

#include "guide/guide_text_table.h"
#include "meters/instance_cache.h"
#include "meters/listing_day.h"
#include "text/text.h"

namespace meters {

long FindShowRecord(std::string_view guideText, std::string_view now, int32_t n, bool sameDayMatching) {
    std::vector<long> records = RecordPositions(guideText);
    // The record `places` after index i, or 0 when fewer records follow.
    auto after = [&records](size_t i, int64_t places) -> long {
        int64_t target = static_cast<int64_t>(i) + places;
        return target < static_cast<int64_t>(records.size()) ? records[static_cast<size_t>(target)] : 0;
    };
    long found = 0;
    std::string_view previousStart, previousEnd;
    // A listing day passes midnight once. Past it (a show across midnight,
    // or a start earlier than the one before), a show that ends before it
    // starts spans the hour the clock is set back at the end of summer
    // time: taken across midnight, it would be on now all evening.
    bool pastMidnight = false;
    for (size_t i = 0; i < records.size(); ++i) {
        std::string_view start = ScanStart(guideText, records[i]);
        std::string_view end = ScanEnd(guideText, records[i]);
        if (i > 0 && text::Earlier(start, previousStart)) pastMidnight = true;
        bool setBack = pastMidnight && text::Earlier(end, start);
        if (!setBack && IsOnNow(start, end, now, sameDayMatching)) {
            if (n >= 0) found = after(i, n);
        } else if (n >= 1 && IsInGapBefore(previousEnd, start, now)) {
            found = after(i, static_cast<int64_t>(n) - 1);
        }
        if (text::Earlier(end, start)) pastMidnight = true;
        previousStart = start;
        previousEnd = end;
    }
    return found;
}

namespace {

struct ClockFigures {
    double hour;
    double minute;
};

// The numbers written in characters 1-2 and 4-5 of a HH:MM text.
ClockFigures ReadClock(std::string_view time) {
    std::string_view minutes = time.size() >= 4 ? time.substr(3, 2) : std::string_view();
    return {text::ReadLeadingNumber(time.substr(0, 2)), text::ReadLeadingNumber(minutes)};
}

int Percent(double part, double total) {
    if (total == 0) return 0;
    int percent = text::RoundHalfEven(100 * part / total);
    return percent > 100 || percent < 0 ? 0 : percent;
}

}  // namespace

TimeFigures ComputeTimeFigures(std::string_view start, std::string_view end, std::string_view now) {
    ClockFigures a = ReadClock(start);
    ClockFigures b = ReadClock(end);
    ClockFigures n = ReadClock(now);
    if (text::Later(start, end)) b.hour += 24;
    if (text::Later(start, now)) n.hour += 24;
    TimeFigures figures;
    figures.total = (b.hour - a.hour) * 60 - a.minute + b.minute;
    figures.gone = (n.hour - a.hour) * 60 - a.minute + n.minute;
    figures.left = (b.hour - n.hour) * 60 - n.minute + b.minute;
    figures.percentGone = Percent(figures.gone, figures.total);
    figures.percentLeft = Percent(figures.left, figures.total);
    if (figures.gone > figures.total || figures.gone < 0) figures.gone = 0;
    if (figures.left > figures.total || figures.left < 0) figures.left = 0;
    return figures;
}

LookupResult LookUpShow(int32_t listingId, const std::string& channelKey, int32_t n,
                        const std::string& showTemplate, const platform::LocalTime& now,
                        guide::CallWait& wait) {
    std::string nowText = ClockText(now);
    ListingDayValues values = ReadListingDayValues(guide::GuideTextAt(listingId));
    std::string expected = ExpectedListingDay(values, nowText, now.weekday);
    bool sameDayMatching = SameDayMatching(values, nowText);
    // Only the meter showing the current title moves the channel on to its
    // next day; the other meters see the new text through GuideTextTable.
    // The values above are kept: the reloaded text is only scanned.
    if (expected != values.day && n == 0 && text::Find(showTemplate, "%program", 1) != 0)
        DownloadNextListingDay(channelKey, values, expected, wait);

    const std::string& guideText = guide::GuideTextAt(listingId);
    LookupResult result;
    long record = FindShowRecord(guideText, nowText, n, sameDayMatching);
    if (record == 0) return result;
    result.found = true;
    result.show = CutShowFields(guideText, record);
    result.figures = ComputeTimeFigures(result.show.start, result.show.end, nowText);
    return result;
}

}  // namespace meters
