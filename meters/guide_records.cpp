#include "meters/guide_records.h"

#include "text/text.h"

namespace meters {

using text::Cut;
using text::Earlier;
using text::Find;
using text::Later;

std::vector<long> RecordPositions(std::string_view guideText) {
    std::vector<long> positions;
    for (long at = Find(guideText, "==", 1); at != 0; at = Find(guideText, "==", at + 1))
        positions.push_back(at);
    return positions;
}

std::string ScanStart(std::string_view guideText, long position) { return Cut(guideText, position + 2, 5); }

std::string ScanEnd(std::string_view guideText, long position) { return Cut(guideText, position + 9, 5); }

std::string TextUpTo(std::string_view s, long from, std::string_view marker) {
    long to = Find(s, marker, from);
    return to == 0 ? std::string() : Cut(s, from, to - from);
}

ShowFields CutShowFields(std::string_view guideText, long position) {
    ShowFields fields;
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

bool IsOnNow(std::string_view start, std::string_view end, std::string_view now, bool sameDayMatching) {
    if (sameDayMatching && !Later(start, now) && !Later(now, end)) return true;
    return Earlier(end, start) && (!Earlier(now, start) || Earlier(now, end));
}

bool IsInGapBefore(std::string_view previousEnd, std::string_view start, std::string_view now) {
    return Earlier(previousEnd, now) && Earlier(now, start);
}

std::string ClockText(const platform::LocalTime& time) {
    return text::TwoDigits(time.hour) + ":" + text::TwoDigits(time.minute);
}

}  // namespace meters
