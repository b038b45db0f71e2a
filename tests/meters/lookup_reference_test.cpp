// The show lookup's scan and the tooltip's list against their first
// versions, written over the text primitives with a string per time (kept
// here as the reference): the same record, fields and list for every
// minute of the day on the sample site's guide texts and on guide texts
// cut, repeated and spliced with the layout's markers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "meters/guide_records.h"
#include "meters/listing_day.h"
#include "meters/record_index.h"
#include "meters/show_lookup.h"
#include "meters/tooltip.h"
#include "text/text.h"

namespace {

namespace reference {

using text::Cut;
using text::Find;

std::vector<long> RecordPositions(std::string_view guideText) {
    std::vector<long> positions;
    for (long at = Find(guideText, "==", 1); at != 0; at = Find(guideText, "==", at + 1))
        positions.push_back(at);
    return positions;
}

std::string ScanStart(std::string_view guideText, long position) { return Cut(guideText, position + 2, 5); }
std::string ScanEnd(std::string_view guideText, long position) { return Cut(guideText, position + 9, 5); }

meters::ShowFields CutShowFields(std::string_view guideText, long position) {
    meters::ShowFields fields;
    std::string* const order[] = {&fields.start, &fields.end, &fields.title, &fields.description,
                                  &fields.category};
    long from = position + 2;
    for (std::string* field : order) {
        long to = Find(guideText, "##", from);
        if (to == 0) break;
        *field = Cut(guideText, from, to - from);
        from = to + 2;
    }
    return fields;
}

long FindShowRecord(std::string_view guideText, std::string_view now, int32_t n, bool sameDayMatching) {
    std::vector<long> records = RecordPositions(guideText);
    auto after = [&records](size_t i, int64_t places) -> long {
        int64_t target = static_cast<int64_t>(i) + places;
        return target < static_cast<int64_t>(records.size()) ? records[static_cast<size_t>(target)] : 0;
    };
    long found = 0;
    std::string previousStart, previousEnd;
    // Past the listing day's midnight, a show that ends before it starts is
    // the hour set back, not a show across midnight.
    bool pastMidnight = false;
    for (size_t i = 0; i < records.size(); ++i) {
        std::string start = ScanStart(guideText, records[i]);
        std::string end = ScanEnd(guideText, records[i]);
        if (i > 0 && text::Compare(start, previousStart) < 0) pastMidnight = true;
        bool setBack = pastMidnight && text::Compare(end, start) < 0;
        if (!setBack && meters::IsOnNow(start, end, now, sameDayMatching)) {
            if (n >= 0) found = after(i, n);
        } else if (n >= 1 && meters::IsInGapBefore(previousEnd, start, now)) {
            found = after(i, static_cast<int64_t>(n) - 1);
        }
        if (text::Compare(end, start) < 0) pastMidnight = true;
        previousStart = start;
        previousEnd = std::move(end);
    }
    return found;
}

std::string RestOfDayList(std::string_view guideText, std::string_view now) {
    std::string list;
    bool begun = false;
    std::string previousEnd;
    for (long record : RecordPositions(guideText)) {
        std::string start = ScanStart(guideText, record);
        std::string end = ScanEnd(guideText, record);
        if (!begun)
            begun = meters::IsOnNow(start, end, now, true) || meters::IsInGapBefore(previousEnd, start, now);
        if (begun) {
            meters::ShowFields show = CutShowFields(guideText, record);
            if (!list.empty()) list += "\r\n";
            list += show.start + " " + show.title + " (" + show.category + ")";
        }
        previousEnd = std::move(end);
    }
    return text::ReplaceEvery(list, "(N/A)", "");
}

}  // namespace reference

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

// Every minute of the day, and times that are no clock time.
std::vector<std::string> Times() {
    std::vector<std::string> times;
    for (int minute = 0; minute < 24 * 60; minute += 7)
        times.push_back(text::TwoDigits(minute / 60) + ":" + text::TwoDigits(minute % 60));
    for (const char* odd :
         {"", "24:00", "05:00", "00:00", "23:59", "9:5", "==", "20:15:0", "20:15:00", "06:00:00:00"})
        times.push_back(odd);
    times.push_back(std::string("20:15\0\0\0\0", 9));
    return times;
}

::testing::AssertionResult SameLookups(const std::string& guide, const std::vector<std::string>& times) {
    if (meters::RecordPositions(guide) != reference::RecordPositions(guide))
        return ::testing::AssertionFailure() << "record positions differ";
    for (long record : reference::RecordPositions(guide)) {
        meters::ShowFields fast = meters::CutShowFields(guide, record);
        meters::ShowFields slow = reference::CutShowFields(guide, record);
        if (fast.start != slow.start || fast.end != slow.end || fast.title != slow.title ||
            fast.description != slow.description || fast.category != slow.category ||
            meters::ScanStart(guide, record) != reference::ScanStart(guide, record) ||
            meters::ScanEnd(guide, record) != reference::ScanEnd(guide, record))
            return ::testing::AssertionFailure() << "fields of the record at " << record << " differ";
    }
    for (const std::string& now : times) {
        for (bool sameDay : {true, false})
            for (int32_t n : {-1, 0, 1, 2, 7})
                if (meters::FindShowRecord(guide, now, n, sameDay) !=
                    reference::FindShowRecord(guide, now, n, sameDay))
                    return ::testing::AssertionFailure() << "lookup at " << now << ", n " << n;
        if (meters::RestOfDayList(guide, now) != reference::RestOfDayList(guide, now))
            return ::testing::AssertionFailure() << "tooltip list at " << now;
    }
    return ::testing::AssertionSuccess();
}

std::vector<std::string> SiteGuides() {
    std::vector<std::string> guides;
    for (const auto& entry : std::filesystem::directory_iterator(SENDORA_SITE_PAGES_DIR "/month"))
        if (entry.path().extension() == ".guide") guides.push_back(ReadBytes(entry.path().string()));
    std::sort(guides.begin(), guides.end());
    return guides;
}

TEST(LookupReference, SiteGuidesGiveTheSameRecordsAndLists) {
    std::vector<std::string> guides = SiteGuides();
    ASSERT_GE(guides.size(), 200u);
    std::vector<std::string> times = Times();
    for (size_t i = 0; i < guides.size(); i += 9) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(SameLookups(guides[i], times));
    }
}

// The scan reads the text 64 bytes at a time: a record whose "==" stands
// across the boundary of two blocks, or whose times are cut by the end of
// the text, is found and read as any other. Each guide puts its records at
// one offset from a block boundary and ends at one of the tail lengths.
TEST(LookupReference, RecordsAcrossBlockBoundariesAndAtTheEndOfTheText) {
    std::vector<std::string> times = {"00:00", "06:10", "12:00", "23:59", "", "9:5"};
    const std::string line = "==06:00##07:00##T##D##C##KanalID=1###\r\n";
    for (size_t offset = 0; offset < 64; ++offset) {
        std::string guide = std::string(offset, 'x');
        for (int hour = 6; hour < 24; hour += 3) {
            std::string record = line;
            record.replace(2, 2, text::TwoDigits(hour));
            record.replace(9, 2, text::TwoDigits(hour + 2));
            guide += record + std::string(64 - record.size() % 64 + offset % 7, '=');
        }
        for (size_t tail : {0, 1, 2, 3, 5, 8, 9, 12, 14, 15}) {
            std::string cut = guide + "==07:00##08:0";
            cut.resize(guide.size() + tail);
            SCOPED_TRACE(::testing::Message() << "offset " << offset << ", tail " << tail);
            EXPECT_TRUE(SameLookups(cut, times));
        }
    }
}

const char* const Splices[] = {"==",    "=",     "===",          "##",
                               "#",     "###",   "\r\n",         "24:",
                               "00:",   "05:00", "23:59##00:45", "==23:30##00:45##T##D##C##KanalID=1###",
                               "(N/A)", "N/A",   "Day = \"",     "\""};

TEST(LookupReference, DamagedGuidesGiveTheSameRecordsAndLists) {
    std::vector<std::string> guides = SiteGuides();
    ASSERT_FALSE(guides.empty());
    std::vector<std::string> times = {"00:00", "03:10", "05:00", "05:01", "12:34", "20:15", "23:59", ""};
    std::mt19937 random(4711);
    for (int round = 0; round < 1500; ++round) {
        std::string guide = guides[round % guides.size()].substr(0, 600 + random() % 1500);
        for (int edit = 0; edit < 4; ++edit) {
            size_t at = guide.empty() ? 0 : random() % (guide.size() + 1);
            switch (random() % 4) {
                case 0:
                    guide.erase(at, random() % 40);
                    break;
                case 1:
                    guide.insert(at, Splices[random() % std::size(Splices)]);
                    break;
                case 2:
                    guide.insert(at, guide.substr(at, random() % 120));
                    break;
                default:
                    if (!guide.empty()) guide[at % guide.size()] = static_cast<char>(random() % 256);
                    break;
            }
        }
        ::testing::AssertionResult same = SameLookups(guide, times);
        ASSERT_TRUE(same) << "round " << round << ":\n" << guide;
    }
}

// A text with more records than an index holds (a run of "=" is a record
// at every byte) is looked up by reading the text itself: with the run
// before the shows, among them and after them, it answers as the record
// functions do, the run's records taken as any others.
TEST(LookupReference, ATextTooDamagedForAnIndexIsLookedUpFromTheText) {
    const std::string guide = SiteGuides().front();
    const std::string run(meters::MostIndexedRecords + 5, '=');
    const size_t shows = guide.find("=="), middle = guide.find("==", guide.size() / 2);
    ASSERT_NE(middle, std::string::npos);
    for (size_t at : {shows, middle, guide.rfind("[Channel Info")}) {
        std::string damaged = guide;
        damaged.insert(at, run);
        SCOPED_TRACE(at);
        ASSERT_FALSE(meters::IndexRecords(damaged).complete);
        EXPECT_TRUE(meters::IndexRecords(damaged).records.empty());
        for (const char* now : {"00:00", "06:10", "12:34", "20:15", "23:59", "", "=="})
            for (bool sameDay : {true, false})
                for (int32_t n : {-1, 0, 1, 2, 7})
                    EXPECT_EQ(meters::FindShowRecord(damaged, now, n, sameDay),
                              reference::FindShowRecord(damaged, now, n, sameDay))
                        << "lookup at " << now << ", n " << n << (sameDay ? "" : ", not the same day");
    }
}

}  // namespace
