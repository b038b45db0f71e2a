#include "meters/record_index.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "guide/guide_text_table.h"
#include "meters/guide_records.h"
#include "meters/show_lookup.h"
#include "text/text.h"

namespace {

using namespace std::string_literals;

// The lookup compares a record's start and end (at most five bytes) with
// each other and with now, which may be any text: the keys order as the
// texts do for every such pair, long texts and zero bytes included.
TEST(RecordIndex, OrderKeysOrderAsTheTextsDo) {
    const std::vector<std::string> records = {"",
                                              "0",
                                              "00:0",
                                              "00:00",
                                              "20:15",
                                              "20:1",
                                              "20:16",
                                              "24:00",
                                              "\xFF\xFF",
                                              "\0"s,
                                              "20:15\0"s.substr(0, 5),
                                              "9:5",
                                              "=="};
    const std::vector<std::string> nows = {
        "",         "20:15",           "20:15\0"s,       "20:15\0\0\0"s,
        "20:15:00", "20:15\0\0\0\0x"s, "20:15:00:00:00", "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF",
        "2",        "20:15:0",         "20:14:59:59"};
    std::vector<std::string> all = records;
    all.push_back("20:15"s + std::string(251, '\0'));  // 256 bytes, whose length is no byte
    all.insert(all.end(), nows.begin(), nows.end());
    for (const std::string& record : records)
        for (const std::string& other : all) {
            SCOPED_TRACE(testing::Message() << '"' << record << "\" against \"" << other << '"');
            EXPECT_EQ(meters::OrderKey(record) < meters::OrderKey(other), text::Earlier(record, other));
            EXPECT_EQ(meters::OrderKey(record) == meters::OrderKey(other), record == other);
        }
}

TEST(RecordIndex, HoldsEveryRecordWithWhatTheRecordsBeforeItDecide) {
    // A night of the end of summer time: past midnight, 02:30-02:00 spans
    // the hour the clock is set back and is never on now; before midnight a
    // show across it is.
    const std::string guide =
        "[Data]\r\n==22:00##23:30##A###\r\n==23:30##00:30##B###\r\n==00:30##02:30##C###\r\n"
        "==02:30##02:00##D###\r\n[Channel Info: Day = \"Fredag\" LastDayEnd = \"02:00\"]\r\n";
    meters::RecordIndex index = meters::IndexRecords(guide);
    std::vector<long> positions;
    for (const meters::IndexedRecord& record : index.records) positions.push_back(record.position);
    EXPECT_EQ(positions, meters::RecordPositions(guide));
    ASSERT_EQ(index.records.size(), 4u);
    const bool endBeforeStart[] = {false, true, false, true};
    const bool setBack[] = {false, false, false, true};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const meters::IndexedRecord& record = index.records[i];
        EXPECT_EQ(record.start, meters::OrderKey(meters::ScanStart(guide, record.position)));
        EXPECT_EQ(record.end, meters::OrderKey(meters::ScanEnd(guide, record.position)));
        EXPECT_EQ(record.previousEnd, i == 0 ? meters::OrderKey("") : index.records[i - 1].end);
        EXPECT_EQ(record.endBeforeStart, endBeforeStart[i]);
        EXPECT_EQ(record.setBack, setBack[i]);
    }
    EXPECT_EQ(index.values.day, "Fredag");
    EXPECT_EQ(index.values.lastDayEnd, "02:00");
    EXPECT_EQ(index.values.firstStart, "22:00");
    EXPECT_EQ(index.values.lastEnd, "02:00");
    EXPECT_TRUE(meters::IndexRecords("").records.empty());
}

// The index a meter asks for is always the one of the text as it is now:
// each text set gives its own, of the same length and in the same place
// too, and a new load's empty texts give none.
TEST(RecordIndex, FollowsTheGuideTextTable) {
    guide::CreateGuideTextTable();
    meters::CreateRecordIndexTable();
    const std::string first = "==20:00##21:00##Aften###\r\n", second = "==06:00##07:00##Morgen###\r\n==";
    auto startOf = [](int32_t listingId) {
        const meters::RecordIndex& index = meters::RecordIndexOf(listingId);
        return index.records.empty()
                   ? "none"
                   : std::string(meters::ScanStart(guide::GuideTextAt(listingId), index.records[0].position));
    };
    for (int32_t listingId : {1, 1000, -5}) {
        SCOPED_TRACE(listingId);
        EXPECT_EQ(startOf(listingId), "none");
        guide::SetGuideText(listingId, first);
        EXPECT_EQ(startOf(listingId), "20:00");
        EXPECT_EQ(meters::RecordIndexOf(listingId).records.size(), 1u);
        guide::SetGuideText(listingId, "==06:00##07:00##Morgen###\r\n");  // the same length
        EXPECT_EQ(startOf(listingId), "06:00");
        guide::SetGuideText(listingId, second);
        EXPECT_EQ(meters::RecordIndexOf(listingId).records.size(), 2u);
        EXPECT_EQ(startOf(3), "none");  // another channel's text is its own
    }
    EXPECT_EQ(meters::FindShowRecord(guide::GuideTextAt(1), meters::RecordIndexOf(1), "06:30", 0, true), 1);
    guide::CreateGuideTextTable();  // a new load, the indexes kept
    for (int32_t listingId : {1, 1000, -5}) {
        SCOPED_TRACE(listingId);
        EXPECT_EQ(startOf(listingId), "none");
        EXPECT_EQ(meters::FindShowRecord(guide::GuideTextAt(listingId), meters::RecordIndexOf(listingId),
                                         "06:30", 0, true),
                  0);
    }
}

}  // namespace
