#include "meters/show_lookup.h"

#include <cstring>
#include <vector>

#include "guide/guide_text_table.h"
#include "meters/instance_cache.h"
#include "meters/listing_day.h"
#include "text/byte_search.h"
#include "text/text.h"

namespace meters {

namespace {

// A text of at most seven bytes as a number that orders as the texts do
// (byte by byte, unsigned, the shorter first when one begins the other):
// the bytes from the top, zeros after them, the length in the lowest byte.
// The scan start and end of a record are at most five bytes.
uint64_t OrderKeyOf(std::string_view s) {
    uint64_t key = 0;
    for (size_t i = 0; i < 7; ++i) key = (key << 8) | (i < s.size() ? static_cast<unsigned char>(s[i]) : 0u);
    return (key << 8) | s.size();
}

// OrderKeyOf the five bytes from 0-based `at`, cut at the end of the text.
[[gnu::always_inline]] inline uint64_t OrderKeyAt(const char* data, size_t size, size_t at) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    if (at + 8 <= size) {
        uint64_t word;
        std::memcpy(&word, data + at, 8);
        return (__builtin_bswap64(word) & ~uint64_t{0xFFFFFF}) | 5;
    }
#endif
    if (at + 5 <= size) {
        const unsigned char* b = reinterpret_cast<const unsigned char*>(data + at);
        return (uint64_t{b[0]} << 56) | (uint64_t{b[1]} << 48) | (uint64_t{b[2]} << 40) | (uint64_t{b[3]} << 32) |
               (uint64_t{b[4]} << 24) | 5;
    }
    return OrderKeyOf(at < size ? std::string_view(data + at, size - at) : std::string_view());
}

// The lookup as the record functions give it, for a `now` too long for an
// order key.
long FindShowRecordByTexts(std::string_view guideText, std::string_view now, int32_t n, bool sameDayMatching) {
    std::vector<long> records = RecordPositions(guideText);
    auto after = [&records](size_t i, int64_t places) -> long {
        int64_t target = static_cast<int64_t>(i) + places;
        return target < static_cast<int64_t>(records.size()) ? records[static_cast<size_t>(target)] : 0;
    };
    long found = 0;
    std::string_view previousStart, previousEnd;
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

}  // namespace

// One pass over the records without keeping their positions: the record
// asked for is `n` (or n - 1) places after the last match, and a later match
// never asks for an earlier record than one before it, so the wanted index
// only grows and its position is taken when the scan reaches it. The records
// are the "==" of the text, 64 bytes at a time: a "=" whose next byte is one;
// their times are compared as order keys.
long FindShowRecord(std::string_view guideText, std::string_view now, int32_t n, bool sameDayMatching) {
    if (now.size() > 7) return FindShowRecordByTexts(guideText, now, n, sameDayMatching);
    const char* const data = guideText.data();
    const size_t size = guideText.size();
    const uint64_t nowKey = OrderKeyOf(now);
    int64_t wanted = -1;  // the index of the record the last match asks for
    long wantedPosition = 0;
    uint64_t previousStart = 0, previousEnd = OrderKeyOf({});
    // A listing day passes midnight once. Past it (a show across midnight,
    // or a start earlier than the one before), a show that ends before it
    // starts spans the hour the clock is set back at the end of summer
    // time: taken across midnight, it would be on now all evening.
    bool pastMidnight = false;
    int64_t index = 0;
    for (size_t block = 0; block < size; block += 64) {
        const size_t count = size - block < 64 ? size - block : 64;
        uint64_t signs =
            count == 64 ? text::ByteMask64(data + block, '=') : text::ByteMaskOfFew(data + block, count, '=');
        if (signs == 0) continue;
        uint64_t nextIsSign = block + 64 < size && data[block + 64] == '=' ? uint64_t{1} << 63 : 0;
        for (uint64_t records = signs & ((signs >> 1) | nextIsSign); records != 0;
             records &= records - 1, ++index) {
            const size_t k = block + text::LowestBit(records);
            // The record at 1-based k + 1: its scan start at 1-based k + 3,
            // its scan end at k + 10.
            const uint64_t start = OrderKeyAt(data, size, k + 2);
            const uint64_t end = OrderKeyAt(data, size, k + 9);
            const bool endBeforeStart = end < start;
            if (index > 0 && start < previousStart) pastMidnight = true;
            const bool setBack = pastMidnight && endBeforeStart;
            const bool onNow = (sameDayMatching && start <= nowKey && nowKey <= end) ||
                               (endBeforeStart && (nowKey >= start || nowKey < end));
            if (!setBack && onNow) {
                if (n >= 0) wanted = index + n;
            } else if (n >= 1 && previousEnd < nowKey && nowKey < start) {
                wanted = index + n - 1;
            }
            if (wanted == index) wantedPosition = static_cast<long>(k) + 1;
            if (endBeforeStart) pastMidnight = true;
            previousStart = start;
            previousEnd = end;
        }
    }
    // Past the last record the wanted one does not exist.
    return wanted >= 0 && wanted < index ? wantedPosition : 0;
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
