#include "meters/record_index.h"

#include <algorithm>
#include <cstring>

#include "core/indexed_table.h"
#include "guide/guide_text_table.h"
#include "text/byte_search.h"

namespace meters {
namespace {

// OrderKey of the five bytes from 0-based `at`, cut at the end of the text.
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
        return (uint64_t{b[0]} << 56) | (uint64_t{b[1]} << 48) | (uint64_t{b[2]} << 40) |
               (uint64_t{b[3]} << 32) | (uint64_t{b[4]} << 24) | 5;
    }
    return OrderKey(at < size ? std::string_view(data + at, size - at) : std::string_view());
}

struct IndexElement {
    uint64_t revision = 0;  // of the guide text it was made from; 0 is the empty text's
    RecordIndex index;
};

core::IndexedTable<IndexElement> indexTable;

}  // namespace

uint64_t OrderKey(std::string_view s) {
    uint64_t key = 0;
    for (size_t i = 0; i < 7; ++i) key = (key << 8) | (i < s.size() ? static_cast<unsigned char>(s[i]) : 0u);
    return (key << 8) | (s.size() > 7 ? 255u : s.size());
}

// The records are the "==" of the text, found 64 bytes at a time: a "="
// whose next byte is one. Counting the first "=" as character 1, the scan
// start is characters 3 to 7, the scan end 10 to 14.
bool RecordCursor::Next(IndexedRecord& record) {
    const char* const data = text_.data();
    const size_t size = text_.size();
    while (marks_ == 0) {
        if (nextBlock_ >= size) return false;
        block_ = nextBlock_;
        nextBlock_ += 64;
        const size_t count = size - block_ < 64 ? size - block_ : 64;
        const uint64_t signs = count == 64 ? text::ByteMask64(data + block_, '=')
                                           : text::ByteMaskOfFew(data + block_, count, '=');
        const uint64_t nextIsSign = block_ + 64 < size && data[block_ + 64] == '=' ? uint64_t{1} << 63 : 0;
        marks_ = signs & ((signs >> 1) | nextIsSign);
    }
    const size_t k = block_ + text::LowestBit(marks_);
    marks_ &= marks_ - 1;
    record.position = static_cast<long>(k) + 1;
    record.start = OrderKeyAt(data, size, k + 2);
    record.end = OrderKeyAt(data, size, k + 9);
    record.previousEnd = previousEnd_;
    record.endBeforeStart = record.end < record.start;
    // A listing day passes midnight once: at a show across midnight, or at
    // a start earlier than the one before. Past it, a show that ends before
    // it starts spans the hour the clock is set back at the end of summer
    // time: taken across midnight, it would be on now all evening.
    if (!first_ && record.start < previousStart_) pastMidnight_ = true;
    record.setBack = pastMidnight_ && record.endBeforeStart;
    if (record.endBeforeStart) pastMidnight_ = true;
    first_ = false;
    previousStart_ = record.start;
    previousEnd_ = record.end;
    return true;
}

RecordIndex IndexRecords(std::string_view guideText) {
    RecordIndex index;
    index.values = ReadListingDayValues(guideText);
    // A show line is longer than 64 bytes; a damaged text reserves no more
    // than an index may hold.
    index.records.reserve(std::min(guideText.size() / 64 + 1, MostIndexedRecords));
    RecordCursor cursor(guideText);
    for (IndexedRecord record; cursor.Next(record);) {
        if (index.records.size() == MostIndexedRecords) {
            index.records = {};
            index.complete = false;
            break;
        }
        index.records.push_back(record);
    }
    return index;
}

const RecordIndex& RecordIndexOf(int32_t listingId) {
    IndexElement& element = indexTable.At(listingId);
    const uint64_t revision = guide::GuideTextRevision(listingId);
    if (element.revision != revision) {
        element.index = IndexRecords(guide::GuideTextAt(listingId));
        element.revision = revision;
    }
    return element.index;
}

void CreateRecordIndexTable() { indexTable.Create(); }

}  // namespace meters
