// The checks of a guide cache file's readers, shared by the target that
// reads a file alone and the one that also looks up and lists it.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "guide/cache_file.h"
#include "meters/guide_records.h"
#include "meters/listing_day.h"
#include "meters/show_lookup.h"
#include "meters/tooltip.h"
#include "tests/fuzz/fuzz_input.h"
#include "text/danish_weekdays.h"
#include "text/text.h"
#include "xmltv/cache_day.h"

namespace fuzz {

inline bool HasPair(std::string_view s, std::string_view pair) { return s.find(pair) != std::string_view::npos; }

// The guide text of a file: every CR is followed by LF and ends a line,
// the text splits into the same lines again, and it ends with CR LF unless
// the file was empty.
inline void CheckLines(const std::string& file, const std::string& guide) {
    Require(guide::SplitIntoLines(guide) == guide);
    Require(file.empty() == guide.empty());
    if (!guide.empty()) Require(guide.size() >= 2 && guide.compare(guide.size() - 2, 2, "\r\n") == 0);
    for (size_t cr = guide.find('\r'); cr != std::string::npos; cr = guide.find('\r', cr + 1))
        Require(cr + 1 < guide.size() && guide[cr + 1] == '\n');
}

// The listing-day values and the show records of a guide text, each
// within what the format promises; gives the values and the records.
inline std::vector<long> CheckRecords(const std::string& guide, meters::ListingDayValues& values) {
    values = meters::ReadListingDayValues(guide);
    Require(!HasPair(values.day, "\"") && !HasPair(values.lastDayEnd, "\""));
    Require(!HasPair(values.firstStart, "##") && !HasPair(values.lastEnd, "##"));
    std::vector<long> records = meters::RecordPositions(guide);
    for (size_t i = 0; i < records.size(); ++i) {
        Require(records[i] >= 1 && guide.compare(static_cast<size_t>(records[i] - 1), 2, "==") == 0);
        if (i > 0) Require(records[i] > records[i - 1]);
        // The times and fields of the first records: a record's fields run
        // to the next separators, so the fields of all the records that
        // overlap in a damaged text would take time quadratic in its length.
        if (i >= 64) continue;
        Require(meters::ScanStart(guide, records[i]).size() <= 5 &&
                meters::ScanEnd(guide, records[i]).size() <= 5);
        meters::ShowFieldViews fields = meters::CutShowFieldViews(guide, records[i]);
        for (std::string_view field :
             {fields.start, fields.end, fields.title, fields.description, fields.category})
            Require(!HasPair(field, "##"));
    }
    return records;
}

// The listing day at `now` and, when `searched`, the lookup's record with
// its time figures and the tooltip's list, as the meters search the text.
inline void CheckListingDay(const std::string& guide, const platform::LocalTime& now, int32_t n, bool searched) {
    meters::ListingDayValues values;
    std::vector<long> records = CheckRecords(guide, values);
    std::string nowText = meters::ClockText(now);
    std::string expected = meters::ExpectedListingDay(values, nowText, now.weekday);
    Require(expected == values.day || expected == std::string(text::DanishWeekdayName(now.weekday)) ||
            expected == std::string(text::DanishWeekdayName(now.weekday + 6)));
    bool sameDay = meters::SameDayMatching(values, nowText);
    if (!searched) return;
    if (long found = meters::FindShowRecord(guide, nowText, n, sameDay); found != 0) {
        Require(n >= 0);
        bool isRecord = false;
        for (long record : records) isRecord |= record == found;
        Require(isRecord);
        meters::ShowFields show = meters::CutShowFields(guide, found);
        meters::TimeFigures figures = meters::ComputeTimeFigures(show.start, show.end, nowText);
        Require(figures.percentGone >= 0 && figures.percentGone <= 100);
        Require(figures.percentLeft >= 0 && figures.percentLeft <= 100);
        double most = figures.total > 0 ? figures.total : 0;
        Require(figures.gone >= 0 && figures.gone <= most && figures.left >= 0 && figures.left <= most);
    }
    // No list is longer than a tooltip shows, whatever the file.
    Require(meters::RestOfDayList(guide, nowText).size() <= meters::MaxTooltipLength);
}

inline void CheckDay(const std::string& file) {
    xmltv::CachedDay day = xmltv::ReadCachedDay(file);
    Require(!HasPair(day.day, "\""));
    if (day.downloaded) {
        Require(day.downloaded->date.month >= 1 && day.downloaded->date.month <= 12);
        Require(day.downloaded->date.day >= 1 && day.downloaded->date.day <= 31);
        Require(day.downloaded->secondOfDay >= 0 && day.downloaded->secondOfDay < 86400);
    }
    size_t showLines = 0;
    for (size_t at = 0; at < file.size();) {
        size_t end = file.find('\n', at);
        if (file.compare(at, 2, "==") == 0) ++showLines;
        at = end == std::string::npos ? file.size() : end + 1;
    }
    Require(day.shows.size() == showLines);
    for (const xmltv::ShowLine& show : day.shows) {
        Require(show.fields.size() <= 5);
        for (const std::string& field : show.fields) Require(!HasPair(field, "##") && !HasPair(field, "\n"));
    }
}

}  // namespace fuzz
