#include "meters/guide_records.h"

#include <cstring>

#include "text/byte_search.h"
#include "text/text.h"

namespace meters {

using text::Cut;
using text::Earlier;
using text::Find;
using text::Later;

std::vector<long> RecordPositions(std::string_view guideText) {
    std::vector<long> positions;
    positions.reserve(guideText.size() / 64 + 1);  // a show line is longer than that
    // By each "=" and the bytes after it: a run of n "=" holds n - 1
    // records, as a search that goes on right after each match's first "="
    // finds them.
    const char* const text = guideText.data();
    const size_t size = guideText.size();
    for (size_t i = 0; i + 1 < size;) {
        const void* at = std::memchr(text + i, '=', size - 1 - i);
        if (at == nullptr) break;
        size_t k = static_cast<size_t>(static_cast<const char*>(at) - text);
        while (k + 1 < size && text[k + 1] == '=') positions.push_back(static_cast<long>(k++) + 1);
        i = k + 1;
    }
    return positions;
}

namespace {

// text::Cut of at most `length` bytes from 1-based `start` (at least 1), as a view.
std::string_view CutView(std::string_view s, long start, long length) {
    if (static_cast<size_t>(start) > s.size()) return {};
    return s.substr(static_cast<size_t>(start - 1), static_cast<size_t>(length));
}

}  // namespace

std::string_view ScanStart(std::string_view guideText, long position) {
    return CutView(guideText, position + 2, 5);
}

std::string_view ScanEnd(std::string_view guideText, long position) {
    return CutView(guideText, position + 9, 5);
}

std::string TextUpTo(std::string_view s, long from, std::string_view marker) {
    long to = Find(s, marker, from);
    return to == 0 ? std::string() : Cut(s, from, to - from);
}

ShowFieldViews CutShowFieldViews(std::string_view guideText, long position) {
    ShowFieldViews fields;
    std::string_view* const order[] = {&fields.start, &fields.end, &fields.title, &fields.description,
                                       &fields.category};
    long from = position + 2;
    for (std::string_view* field : order) {
        // Find(guideText, "##", from), by the pair inline.
        if (from < 1 || static_cast<size_t>(from) > guideText.size() + 1) break;
        size_t at = text::NextPair(guideText.data(), guideText.size(), static_cast<size_t>(from - 1), '#', '#');
        if (at == guideText.size()) break;
        long to = static_cast<long>(at) + 1;
        *field = CutView(guideText, from, to - from);
        from = to + 2;
    }
    return fields;
}

ShowFields CutShowFields(std::string_view guideText, long position) {
    ShowFieldViews views = CutShowFieldViews(guideText, position);
    return {std::string(views.start), std::string(views.end), std::string(views.title),
            std::string(views.description), std::string(views.category)};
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
