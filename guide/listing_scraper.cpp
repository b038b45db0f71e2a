// The listing scraper: the day text, the scan that cuts the page into show
// lines, and the channel info line.
#include "guide/listing_scraper.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "guide/element_text.h"
#include "guide/listings_host.h"
#include "text/text.h"

namespace guide {
namespace {

// A next show found below this position is the page head, not a show.
constexpr long MinimumShowPosition = 500;

std::string ClockText(const platform::LocalTime& now) {
    return text::TwoDigits(now.hour) + ":" + text::TwoDigits(now.minute) + ":" + text::TwoDigits(now.second);
}

std::string SourceLine(const std::string& channel, const std::string& dayText,
                       const platform::LocalTime& now) {
    char year[16];
    std::snprintf(year, sizeof year, "%04d", now.year);
    return "[Data fra http://" + std::string(ListingsHost()) + "/tv/ for " + channel + " " + dayText +
           " opdateret d. " + text::TwoDigits(now.day) + "/" + text::TwoDigits(now.month) + "/" + year +
           " kl. " + ClockText(now) + "]\r\n";
}

// The page searches the scan repeats for every show, with the positions of
// text::Find (1-based, 0 when there is none, nothing found from 0) and its
// results, but each found by one byte of its marker with memchr: "<" for
// "<div>", "=" for the attribute markers, whose "=" is rarer in a page than
// their first letter.
class PageSearch {
public:
    explicit PageSearch(std::string_view page) : page_(page) {}

    long FindByte(char c, long from) const {
        if (!Searchable(from)) return 0;
        const void* at =
            std::memchr(page_.data() + (from - 1), c, page_.size() - static_cast<size_t>(from - 1));
        return at == nullptr ? 0 : PositionOf(at);
    }

    long FindDiv(long from) const {
        if (!Searchable(from)) return 0;
        for (size_t i = static_cast<size_t>(from - 1);;) {
            const void* at = std::memchr(page_.data() + i, '<', page_.size() - i);
            if (at == nullptr) return 0;
            size_t k = static_cast<size_t>(static_cast<const char*>(at) - page_.data());
            if (page_.size() - k < 5) return 0;
            if (std::memcmp(page_.data() + k + 1, "div>", 4) == 0) return static_cast<long>(k) + 1;
            i = k + 1;
        }
    }

    // `marker` ends with "=".
    long FindAttribute(std::string_view marker, long from) const {
        if (!Searchable(from)) return 0;
        const size_t before = marker.size() - 1;  // the bytes in front of its "="
        for (size_t i = static_cast<size_t>(from - 1) + before; i < page_.size();) {
            const void* at = std::memchr(page_.data() + i, '=', page_.size() - i);
            if (at == nullptr) return 0;
            size_t k = static_cast<size_t>(static_cast<const char*>(at) - page_.data());
            if (std::memcmp(page_.data() + k - before, marker.data(), before) == 0)
                return static_cast<long>(k - before) + 1;
            i = k + 1;
        }
        return 0;
    }

    // The text from `s` (at least 1) up to the next "<", as CutElementText
    // cuts it: to the end of the page when none follows, empty past the end.
    struct Element {
        std::string_view text;
        long end = 0;  // the "<" that ends it, 0 when none
    };
    Element ElementFrom(long s) const {
        Element element;
        element.end = FindByte('<', s);
        if (static_cast<size_t>(s) > page_.size()) return element;
        size_t begin = static_cast<size_t>(s - 1);
        element.text = element.end == 0 ? page_.substr(begin)
                                        : page_.substr(begin, static_cast<size_t>(element.end - s));
        return element;
    }

private:
    bool Searchable(long from) const { return from >= 1 && static_cast<size_t>(from) <= page_.size() + 1; }
    long PositionOf(const void* at) const {
        return static_cast<long>(static_cast<const char*>(at) - page_.data()) + 1;
    }

    std::string_view page_;
};

// A field as the show line takes it: its first MostFieldBytes.
std::string_view Bounded(std::string_view field) { return field.substr(0, MostFieldBytes); }

bool HoldsHash(std::string_view field) { return field.find('#') != std::string_view::npos; }

bool BeginsLikeANormalisedEnd(std::string_view field) {
    return field.empty() || field.substr(0, 3) == "24:" || field.substr(0, 2) == "0:";
}

// Rules 1 to 3 of the show block ("####" to "##N/A##", "#24:" to "#00:",
// "#0:" to "#00:") on the line appended from `lineStart`. No text of a rule
// holds a line break, so a line ending with CR LF is normalised on its own
// exactly as within the block. A line whose fields hold no "#" can only
// match where the end, title or description is empty or starts with "24:"
// or "0:" (the start follows "==", the link is "KanalID=..."); every other
// line is left as it is without a search.
void NormaliseLine(std::string& text, size_t lineStart, std::string_view start, std::string_view end,
                   std::string_view title, std::string_view description, std::string_view link) {
    if (!HoldsHash(start) && !HoldsHash(end) && !HoldsHash(title) && !HoldsHash(description) &&
        !HoldsHash(link) && !BeginsLikeANormalisedEnd(end) && !BeginsLikeANormalisedEnd(title) &&
        !BeginsLikeANormalisedEnd(description))
        return;
    // In place, each rule left to right without overlap or a second look at
    // what it put in, as ReplaceEvery does: the line is the end of the text.
    constexpr std::string_view rules[3][2] = {{"####", "##N/A##"}, {"#24:", "#00:"}, {"#0:", "#00:"}};
    for (const auto& [from, to] : rules)
        for (size_t at = text.find(from, lineStart); at != std::string::npos;
             at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
}

// One round per show, from the first "</table>" until a show's start text
// equals the start text of the page's last "<div>", each show line appended
// to `out` already normalised; returns the end time of the last line as the
// scan computed it. A round depends on its start position only, so a
// position met twice means the scan would repeat for ever; it then ends,
// keeping the lines from before the first round that found no "<div>" ahead
// (the shows of one pass through the page), or every line when no round ran
// out of them. A page that does reach its last start keeps every line it
// appended, as it would without the bound. A line that would take the block
// past MostShowBlockBytes ends the scan the same way, without that line.
//
// A round's search for the next show (the "<div>" after the description,
// its ">" and the text up to its "<") is the next round's search for its
// own start, from the same position: it is made once and handed on.
std::string ScanShows(std::string_view page, std::string_view link, std::string& out) {
    const PageSearch search(page);
    const std::string lastStart = CutElementText(page, "<div>", text::FindLast(page, "<div>")).text;
    std::vector<bool> started(page.size() + 2, false);
    const size_t blockStart = out.size();
    std::optional<std::pair<size_t, std::string>> onePass;  // the block's length and last end then
    std::string lastEnd;
    long position = text::Find(page, "</table>", 1);
    long startDiv = search.FindDiv(position);
    PageSearch::Element start = search.ElementFrom(search.FindByte('>', startDiv + 5) + 1);
    while (!started[position]) {
        started[position] = true;
        if (!onePass && out.size() != blockStart && startDiv == 0) onePass.emplace(out.size(), lastEnd);
        long titleMarker = search.FindAttribute("onclick=", start.end);
        PageSearch::Element title = search.ElementFrom(search.FindByte('>', titleMarker) + 1);
        long descriptionMarker = search.FindAttribute("id=", title.end);
        PageSearch::Element description = search.ElementFrom(search.FindByte('>', descriptionMarker) + 1);
        long nextDiv = search.FindDiv(description.end);
        long nextShow = search.FindByte('>', nextDiv + 5) + 1;
        PageSearch::Element next = search.ElementFrom(nextShow);
        // The fields as the line takes them; the stop condition compares
        // the start texts whole, as the scan without bounds would.
        std::string_view startText = Bounded(start.text), titleText = Bounded(title.text),
                         descriptionText = Bounded(description.text);
        // A control character in a field would split the record or reach a
        // terminal: each becomes a blank, and the end computed from the
        // start is the one of the start as written.
        std::string end = nextShow < MinimumShowPosition ? ComputedEndTime(text::BlankControls(startText))
                                                         : text::BlankControls(Bounded(next.text));
        position = description.end;
        size_t lineStart = out.size();
        size_t lineBytes = startText.size() + end.size() + titleText.size() + descriptionText.size() +
                           link.size() + 27;  // "==", four "##", "##[category]##", "###" and CR LF
        if (lineStart - blockStart + lineBytes > MostShowBlockBytes) break;
        lastEnd = std::move(end);
        out.append("==");
        text::AppendBlankingControls(out, startText);
        out.append("##").append(lastEnd).append("##");
        text::AppendBlankingControls(out, titleText);
        out.append("##");
        text::AppendBlankingControls(out, descriptionText);
        out.append("##[category]##").append(link).append("###\r\n");
        NormaliseLine(out, lineStart, startText, lastEnd, titleText, descriptionText, link);
        if (start.text == lastStart) return lastEnd;
        start = next;
        startDiv = nextDiv;
    }
    if (!onePass) return lastEnd;
    out.resize(onePass->first);
    return std::move(onePass->second);
}
}  // namespace

std::string EffectiveDayOffset(const platform::LocalTime& now, const std::string& dayOffset) {
    return text::Later(ClockText(now), "05:00:00") ? "0" : dayOffset;
}

std::string DayText(std::string_view page) {
    long a = text::Find(page, "&nbsp;&nbsp;", 1) + 12;
    long q = text::Find(page, "d.", a);
    std::string day = text::Cut(page, a, q - 1 - a);
    if (day.size() > MostFieldBytes) day.resize(MostFieldBytes);
    return text::BlankControls(day);
}

std::string ComputedEndTime(const std::string& startText) {
    double hours = text::ReadLeadingNumber(text::Cut(startText, 1, 2));
    double minutes = text::ReadLeadingNumber(text::Cut(startText, 4, 2));
    double total = 60 * hours + minutes + 35;
    double wholeHours = std::trunc(total / 60);
    std::string hourText = total < 60 ? "" : text::FormatDecimal(wholeHours);
    std::string minuteText = text::FormatDecimal(total - 60 * wholeHours);
    if (hourText.size() < 2) hourText = "0" + hourText;
    if (minuteText.size() < 2) minuteText = "0" + minuteText;
    return hourText + ":" + minuteText;
}

ScrapedListing ScrapeListingPage(std::string_view page, const std::string& channel,
                                 const std::string& listingId, const std::string& lastDayEnd,
                                 const platform::LocalTime& now) {
    ScrapedListing listing;
    listing.dayText = DayText(page);
    std::string& guideText = listing.guideText;
    guideText = SourceLine(channel, listing.dayText, now);
    // A page of shows gives a block a little shorter than itself.
    guideText.reserve(guideText.size() + page.size() + 256);
    std::string lastEnd =
        ScanShows(page, text::BlankControls(text::ReplaceEvery("KanalID=" + listingId, " ", "")), guideText);
    const std::string& dayEnd = lastDayEnd == "0" ? lastEnd : lastDayEnd;
    guideText += text::ReplaceEvery(
        "[Channel Info: Day = \"" + listing.dayText + "\" LastDayEnd = \"" + dayEnd + "\"]", "\"0:", "\"00:");
    return listing;
}

}  // namespace guide
