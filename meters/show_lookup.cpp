#include "meters/show_lookup.h"

#include <vector>

#include "guide/guide_text_table.h"
#include "meters/instance_cache.h"
#include "meters/listing_day.h"
#include "text/text.h"

namespace meters {

namespace {

// How many places after a record the record asked for stands when that
// record matches now (n >= 0); -1 when it does not match.
int64_t PlacesAfterMatch(const IndexedRecord& record, uint64_t now, int32_t n, bool sameDayMatching) {
    const bool onNow = (sameDayMatching && record.start <= now && now <= record.end) ||
                       (record.endBeforeStart && (now >= record.start || now < record.end));
    if (!record.setBack && onNow) return n;
    if (n >= 1 && record.previousEnd < now && now < record.start) return static_cast<int64_t>(n) - 1;
    return -1;
}

}  // namespace

long FindShowRecord(std::string_view guideText, const RecordIndex& index, std::string_view now, int32_t n,
                    bool sameDayMatching) {
    if (n < 0) return 0;  // only a record on now could match, and it asks for none
    const uint64_t nowKey = OrderKey(now);
    if (index.complete) {
        // The last match decides: scanning from the last record back, the
        // first record that matches gives the answer.
        const std::vector<IndexedRecord>& records = index.records;
        for (size_t i = records.size(); i-- > 0;) {
            const int64_t places = PlacesAfterMatch(records[i], nowKey, n, sameDayMatching);
            if (places < 0) continue;
            // Past the last record the wanted one does not exist.
            const uint64_t wanted = i + static_cast<uint64_t>(places);
            return wanted < records.size() ? records[wanted].position : 0;
        }
        return 0;
    }
    // A text too damaged for an index, read from its start: a later match
    // never asks for an earlier record than one before it, so the wanted
    // record's place only grows and its position is taken when the scan
    // reaches it.
    RecordCursor cursor(guideText);
    int64_t wanted = -1, count = 0;
    long wantedPosition = 0;
    for (IndexedRecord record; cursor.Next(record); ++count) {
        const int64_t places = PlacesAfterMatch(record, nowKey, n, sameDayMatching);
        if (places >= 0) wanted = count + places;
        if (wanted == count) wantedPosition = record.position;
    }
    return wanted >= 0 && wanted < count ? wantedPosition : 0;
}

long FindShowRecord(std::string_view guideText, std::string_view now, int32_t n, bool sameDayMatching) {
    return FindShowRecord(guideText, IndexRecords(guideText), now, n, sameDayMatching);
}

namespace {

struct ClockFigures {
    double hour;
    double minute;
};

// The numbers written in characters 1-2 and 4-5 of a HH:MM text.
ClockFigures ReadClock(std::string_view time) {
    auto digit = [&time](size_t i) { return time[i] >= '0' && time[i] <= '9'; };
    // "HH:MM" (or longer) with digits where the numbers stand reads as them.
    if (time.size() >= 5 && digit(0) && digit(1) && digit(3) && digit(4))
        return {static_cast<double>((time[0] - '0') * 10 + (time[1] - '0')),
                static_cast<double>((time[3] - '0') * 10 + (time[4] - '0'))};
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
    const std::string nowText = ClockText(now);
    const RecordIndex* index = &RecordIndexOf(listingId);
    bool sameDayMatching = SameDayMatching(index->values, nowText);
    // Only the meter showing the current title moves the channel on to its
    // next day; the other meters see the new text through GuideTextTable.
    // The values read before are kept: the reloaded text is only scanned.
    if (n == 0 && text::Find(showTemplate, "%program", 1) != 0) {
        std::string expected = ExpectedListingDay(index->values, nowText, now.weekday);
        if (expected != index->values.day) {
            const ListingDayValues values = index->values;  // the download may index a new text
            DownloadNextListingDay(channelKey, values, expected, wait);
            index = &RecordIndexOf(listingId);
        }
    }

    LookupResult result;
    const std::string& guideText = guide::GuideTextAt(listingId);
    long record = FindShowRecord(guideText, *index, nowText, n, sameDayMatching);
    if (record == 0) return result;
    result.found = true;
    result.show = CutShowFieldViews(guideText, record);
    result.figures = ComputeTimeFigures(result.show.start, result.show.end, nowText);
    return result;
}

}  // namespace meters
