// The cache-file reader over any bytes, for the channel's file and for day
// files of later listing days (the same format, read by the same reader):
// bytes 0 to 2 set the weekday and the time of day, byte 3 the show number
// looked up (-1 to 3, or a large one), then up to three files separated by
// zero bytes (the last one takes the rest, zero bytes and all).
// For each file: its lines as the guide table holds them, the listing-day
// values, the show records and their fields, and the file as the XMLTV
// writer reads a day; for the channel's file, which the meters search, also
// the lookup's record with its time figures and the tooltip's list; each
// within what the format promises.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "guide/cache_file.h"
#include "meters/guide_records.h"
#include "meters/listing_day.h"
#include "meters/show_lookup.h"
#include "meters/tooltip.h"
#include "platform/files.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/fuzz/fuzz_setup.h"
#include "text/text.h"
#include "xmltv/cache_day.h"

namespace {

void Require(bool holds) {
    if (!holds) std::abort();
}

bool HasPair(std::string_view s, std::string_view pair) { return s.find(pair) != std::string_view::npos; }

// The guide text of a file: every CR is followed by LF and ends a line,
// the text splits into the same lines again, and it ends with CR LF unless
// the file was empty.
void CheckLines(const std::string& file, const std::string& guide) {
    Require(guide::SplitIntoLines(guide) == guide);
    Require(file.empty() == guide.empty());
    if (!guide.empty()) Require(guide.size() >= 2 && guide.compare(guide.size() - 2, 2, "\r\n") == 0);
    for (size_t cr = guide.find('\r'); cr != std::string::npos; cr = guide.find('\r', cr + 1))
        Require(cr + 1 < guide.size() && guide[cr + 1] == '\n');
}

void CheckListingDay(const std::string& guide, const platform::LocalTime& now, int32_t n, bool searched) {
    meters::ListingDayValues values = meters::ReadListingDayValues(guide);
    Require(!HasPair(values.day, "\"") && !HasPair(values.lastDayEnd, "\""));
    Require(!HasPair(values.firstStart, "##") && !HasPair(values.lastEnd, "##"));
    std::string nowText = meters::ClockText(now);
    std::string expected = meters::ExpectedListingDay(values, nowText, now.weekday);
    Require(expected == values.day || expected == meters::WeekdayName(now.weekday) ||
            expected == meters::WeekdayName(now.weekday + 6));
    bool sameDay = meters::SameDayMatching(values, nowText);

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

void CheckDay(const std::string& file) {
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::PluginInput plugin;
    fuzz::Input input(data, size);
    platform::LocalTime now{2024, 10, 19, input.Byte() % 7, input.Byte() % 24, input.Byte() % 60, 0, 0};
    uint8_t number = input.Byte() % 6;
    int32_t n = number == 5 ? 1000000 : number - 1;
    std::vector<std::string> files = {input.Text(), input.Text(), input.Rest()};
    const char* const names[] = {"TV2", "TV2.day2", "TV2.day3"};
    for (size_t i = 0; i < files.size(); ++i) {
        platform::ReplaceFile(guide::CacheFilePath(names[i]), files[i]);
        std::string guide;
        Require(guide::ReadGuideCacheFile(names[i], guide));
        CheckLines(files[i], guide);
        CheckListingDay(guide, now, n, i == 0);
        CheckDay(files[i]);
    }
    return 0;
}
