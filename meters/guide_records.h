// The show records of a guide text as the lookup and the tooltip read them.
//
// Every occurrence of "==" begins a record. Counting its first "=" as
// character 1, the scan takes characters 3 to 7 as the record's start and 10
// to 14 as its end; the fields are cut at the "##" separators instead.
// Times are compared as texts, byte by byte, the shorter text first.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"

namespace meters {

// 1-based positions of every "==" in text order; overlapping ones count, as
// the last record is the last occurrence.
std::vector<long> RecordPositions(std::string_view guideText);

// The scan start (5 characters after the "==") and scan end (5 characters
// after the "##" that follows a five-character start) of the record at
// `position`, as views into the guide text.
std::string_view ScanStart(std::string_view guideText, long position);
std::string_view ScanEnd(std::string_view guideText, long position);

// The fields as views into the guide text.
struct ShowFieldViews {
    std::string_view start;
    std::string_view end;
    std::string_view title;
    std::string_view description;
    std::string_view category;
};

// The same fields as texts of their own.
struct ShowFields {
    std::string start;
    std::string end;
    std::string title;
    std::string description;
    std::string category;

    operator ShowFieldViews() const { return {start, end, title, description, category}; }
};

// Fields 1 to 5 of the record at `position`: field 1 from two characters
// after the "==" to the next "##", each further one from two characters
// after that "##" to the next. A field whose closing "##" is missing, and
// every field after it, is empty.
ShowFieldViews CutShowFieldViews(std::string_view guideText, long position);
ShowFields CutShowFields(std::string_view guideText, long position);

// The text from `from` up to the next `marker`; empty when `from` is 0 or
// the marker does not follow.
std::string TextUpTo(std::string_view s, long from, std::string_view marker);

// True when a record with scan start `start` and end `end` is on at `now`:
// within it when `sameDayMatching` is on, or running across midnight (end
// earlier than start) with now at or after its start or before its end.
bool IsOnNow(std::string_view start, std::string_view end, std::string_view now, bool sameDayMatching);

// True when `now` falls in the gap after the previous record's end and
// before `start`; before the first record the previous end is empty.
bool IsInGapBefore(std::string_view previousEnd, std::string_view start, std::string_view now);

// "HH:MM" of `time`, both parts two digits.
std::string ClockText(const platform::LocalTime& time);

}  // namespace meters
