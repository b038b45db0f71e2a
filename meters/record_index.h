// The show records of a guide text read once: each record's place and
// times as the lookup compares them, with what the records before it
// decide, and the listing-day values. A meter asks for its channel's index
// every time; it is worked out again only when the guide text has changed.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "meters/listing_day.h"

namespace meters {

// A text as a number that orders as the texts do (byte by byte, unsigned,
// the shorter first when one begins the other), exactly so against any
// text of at most five bytes, which is what a record's start and end are:
// the first seven bytes from the top, zeros after them, the length in the
// lowest byte (255 for a text longer than seven).
uint64_t OrderKey(std::string_view s);

struct IndexedRecord {
    uint64_t start;  // order keys of its scan start and end
    uint64_t end;
    uint64_t previousEnd;  // the record before's end; the empty text's for the first
    long position;         // 1-based, of its "=="
    bool endBeforeStart;
    // Past midnight and ending before it starts: the hour the clock is set
    // back at the end of summer time, never on now.
    bool setBack;
};

// The records of a guide text one after another, as an index holds them.
class RecordCursor {
public:
    explicit RecordCursor(std::string_view guideText) : text_(guideText) {}
    // The next record; false past the last.
    bool Next(IndexedRecord& record);

private:
    std::string_view text_;
    size_t nextBlock_ = 0;  // the 64 bytes read next
    size_t block_ = 0;      // those whose records `marks_` holds
    uint64_t marks_ = 0;
    bool first_ = true;
    bool pastMidnight_ = false;
    uint64_t previousStart_ = 0;
    uint64_t previousEnd_ = OrderKey({});
};

// The most records an index holds: far more than the shows of any listing
// day. A text with more is damaged (full of "=="): its index keeps none,
// so that it cannot take many times the text's own memory, and its lookup
// reads the text again.
inline constexpr size_t MostIndexedRecords = 100000;

struct RecordIndex {
    std::vector<IndexedRecord> records;  // in text order; empty when not complete
    bool complete = true;                // false for a text of more than MostIndexedRecords
    ListingDayValues values;
};

// The index of a guide text: one record for every "==" (overlapping ones
// count).
RecordIndex IndexRecords(std::string_view guideText);

// The index of the listing id's guide text as it is now. The reference
// stays valid, but a wait (a download loading the text again) may change
// what it holds: take it again after one.
const RecordIndex& RecordIndexOf(int32_t listingId);

// Empties every index; called once at load with the guide text table.
void CreateRecordIndexTable();

}  // namespace meters
