// The listing scraper: the day text, the scan that cuts the page into show
// lines, and the channel info line.
#include "guide/listing_scraper.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "guide/element_text.h"
#include "guide/listings_host.h"
#include "text/byte_search.h"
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
// results, but each found by one byte of its marker with NextByte: "<" for
// "<div>", "=" for the attribute markers, whose "=" is rarer in a page than
// their first letter. Most of them end a few dozen bytes on, where NextByte
// inline costs less than a call of memchr.
// Byte by byte, for the few bytes of a marker, where calling memcmp costs more.
inline bool SameBytes(const char* a, const char* b, size_t count) {
    for (size_t i = 0; i < count; ++i)
        if (a[i] != b[i]) return false;
    return true;
}

class PageSearch {
public:
    explicit PageSearch(std::string_view page) : page_(page) {}

    long FindByte(char c, long from) const {
        if (!Searchable(from)) return 0;
        size_t at = text::NextByte(page_.data(), page_.size(), static_cast<size_t>(from - 1), c);
        return at == page_.size() ? 0 : static_cast<long>(at) + 1;
    }

    // By its "<d", then the rest.
    long FindDiv(long from) const { return FindMarker("<div>", from); }

    // By the "=" and the byte before it, then the rest: "href=" and the
    // like are passed over without a look.
    template <size_t N>
    long FindAttribute(const char (&marker)[N], long from) const {
        return FindMarker(marker, from);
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
        if (static_cast<size_t>(s) > page_.size()) {
            element.text = page_.substr(page_.size());  // empty, where the text would start
            return element;
        }
        size_t begin = static_cast<size_t>(s - 1);
        element.text = element.end == 0 ? page_.substr(begin)
                                        : page_.substr(begin, static_cast<size_t>(element.end - s));
        return element;
    }

    // ElementFrom(FindByte('>', from) + 1): the element after the next ">",
    // its ">" and "<" found in one pass, as they mostly stand a few bytes
    // apart.
    [[gnu::always_inline]] Element ElementAfter(long from) const {
#if defined(__SSE2__)
        const char* const data = page_.data();
        const size_t size = page_.size();
        if (Searchable(from)) {
            const __m128i close = _mm_set1_epi8('>'), open = _mm_set1_epi8('<');
            for (size_t i = static_cast<size_t>(from - 1); i + 16 <= size; i += 16) {
                __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
                unsigned closes = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, close)));
                if (closes == 0) continue;
                const unsigned g = static_cast<unsigned>(__builtin_ctz(closes));
                unsigned opens = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, open))) >> g >> 1;
                const size_t s = i + g + 1;  // 0-based start of the text
                size_t e = opens != 0 ? s + static_cast<size_t>(__builtin_ctz(opens))
                                      : text::NextByte(data, size, i + 16, '<');
                Element element;
                element.end = e == size ? 0 : static_cast<long>(e) + 1;
                element.text = page_.substr(s, e - s);
                return element;
            }
        }
#endif
        return ElementFrom(FindByte('>', from) + 1);
    }

private:
    bool Searchable(long from) const { return from >= 1 && static_cast<size_t>(from) <= page_.size() + 1; }

    // text::Find of `marker` (two bytes or more) by the pair of its last
    // two bytes for an attribute ("k=", "d="), by its first two for "<div>".
    template <size_t N>
    long FindMarker(const char (&marker)[N], long from) const {
        constexpr size_t length = N - 1;
        static_assert(length >= 2);
        if (!Searchable(from)) return 0;
        const char* const data = page_.data();
        const size_t size = page_.size();
        const bool byEnd = marker[length - 1] == '=';
        const size_t pairAt = byEnd ? length - 2 : 0;  // where the pair stands in the marker
        for (size_t i = static_cast<size_t>(from - 1) + pairAt;;) {
            size_t k = text::NextPair(data, size, i, marker[pairAt], marker[pairAt + 1]);
            if (k == size) return 0;
            size_t begin = k - pairAt;
            if (size - begin < length) return 0;
            if (std::memcmp(data + begin, marker, length) == 0) return static_cast<long>(begin) + 1;
            i = k + 1;
        }
    }

    std::string_view page_;
};

// A field as the show line takes it: its first MostFieldBytes.
std::string_view Bounded(std::string_view field) { return field.substr(0, MostFieldBytes); }

bool HoldsHash(std::string_view field) {
    for (char c : field)
        if (c == '#') return true;
    return false;
}

// The show block written straight into the guide text: the text is grown
// in steps of a few dozen lines (zero-filled, as std::string grows) and cut
// to the bytes written at the end, so that a line costs no call per piece.
// A piece from the page is copied 16 bytes at a time, its last copy running
// past its end into bytes the next piece overwrites; every piece is checked
// in the same pass for the bytes that call for more work (control
// characters, "#").
class BlockWriter {
public:
    // The most a copy runs past the end of its piece.
    static constexpr size_t Overrun = 16;

    BlockWriter(std::string& out, std::string_view page)
        : out_(out), used_(out.size()), pageEnd_(page.data() + page.size()) {}
    ~BlockWriter() { out_.resize(used_); }

    size_t Used() const { return used_; }
    // Cuts the block back to `used` bytes (a line, or lines, dropped).
    void CutTo(size_t used) { used_ = used; }
    // The bytes written from `from` on, replaced by `text`.
    std::string_view Written(size_t from) const { return std::string_view(out_.data() + from, used_ - from); }
    void Rewrite(size_t from, std::string_view text) {
        used_ = from;
        char* to = BeginLine(text.size());
        Plain(to, text);
        EndLine(to);
    }

    // A line is written through a cursor that is a local of the caller,
    // from BeginLine (with room for `bytes` and a copy's overrun) to
    // EndLine. A cursor kept in the writer would be stored and read back
    // around every piece, as a byte written through a char pointer may be
    // any object's; a local whose address is never taken stays in a
    // register.
    char* BeginLine(size_t bytes) {
        Reserve(bytes);
        return out_.data() + used_;
    }
    void EndLine(const char* end) { used_ = static_cast<size_t>(end - out_.data()); }

    // A piece of a fixed text (at most 16 bytes).
    template <size_t N>
    static void Literal(char*& to, const char (&piece)[N]) {
        std::memcpy(to, piece, N - 1);
        to += N - 1;
    }

    static void Plain(char*& to, std::string_view piece) {
        std::memcpy(to, piece.data(), piece.size());
        to += piece.size();
    }

    // `piece`, whose bytes may be read up to 16 past its end (a piece of
    // the page well before its end, or a text kept with that room), 16 at
    // a time.
    static void Padded(char*& to, std::string_view piece) {
        for (size_t i = 0; i < piece.size(); i += 16) std::memcpy(to + i, piece.data() + i, 16);
        to += piece.size();
    }
    bool ReadableAhead(std::string_view piece) const {
        return pageEnd_ - piece.data() >= static_cast<std::ptrdiff_t>(piece.size() + 16);
    }

    // A field from the page with its control characters as blanks; true
    // when it held a control character or a "#".
    [[gnu::always_inline]] bool Field(char*& cursor, std::string_view field) const {
        char* const to = cursor;
        const char* from = field.data();
        const size_t size = field.size();
        bool special = false;
#if defined(__SSE2__)
        if (pageEnd_ - from >= static_cast<std::ptrdiff_t>((size + 15) / 16 * 16)) {
            // A byte is a control character when the least of it and 0x1F
            // is itself, or when it is DEL.
            const __m128i lastControl = _mm_set1_epi8(0x1F), del = _mm_set1_epi8(0x7F),
                          hash = _mm_set1_epi8('#');
            auto hits = [&](size_t i) {
                __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), chunk);
                __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(chunk, lastControl), chunk);
                __m128i hit = _mm_or_si128(low, _mm_or_si128(_mm_cmpeq_epi8(chunk, del), _mm_cmpeq_epi8(chunk, hash)));
                return static_cast<unsigned>(_mm_movemask_epi8(hit));
            };
            unsigned found = 0;
            size_t i = 0;
            for (; i + 16 <= size; i += 16) found |= hits(i);
            // The last copy runs past the field: only its own bytes count.
            if (i < size) found |= hits(i) & ((1u << (size - i)) - 1);
            special = found != 0;
        } else
#endif
        {
            std::memcpy(to, from, size);
            special = text::HoldsControlOr(from, size, '#');
        }
        if (special)
            for (size_t i = 0; i < size; ++i)
                if (text::IsControl(to[i])) to[i] = ' ';
        cursor = to + size;
        return special;
    }

private:
    // Grows the text GrowthStep bytes at a time, within the capacity the
    // caller reserved while the line fits in it.
    void Reserve(size_t bytes) {
        const size_t need = used_ + bytes + Overrun;
        if (need <= out_.size()) return;
        size_t grown = out_.size() + GrowthStep;
        if (grown < need) grown = need;
        if (grown > out_.capacity() && need <= out_.capacity()) grown = out_.capacity();
        out_.resize(grown);
    }

    // The zeros std::string writes on growing are a pass of their own over
    // the block: 4 KiB at a time they land in the first-level cache just
    // before the lines overwrite them, and the wait for the block's memory
    // comes in short bursts between lines. In steps of 128 KiB it came in
    // long ones, and a block of 10 MB scraped about 7 % slower.
    static constexpr size_t GrowthStep = 4 * 1024;

    std::string& out_;
    size_t used_;
    const char* pageEnd_;
};

// Empty, or beginning "24:" or "0:"; a title or a description mostly
// fails at its first byte.
bool BeginsLikeANormalisedEnd(std::string_view field) {
    if (field.size() < 2) return field.empty();
    if (field[0] == '0') return field[1] == ':';
    return field[0] == '2' && field[1] == '4' && field.size() >= 3 && field[2] == ':';
}

// Whether a field of the page holds a control character and whether it
// holds a "#": one look at 16 bytes when the page goes on that far after it.
struct FieldBytes {
    bool control = false;
    bool hash = false;
};
FieldBytes LookAt(std::string_view field, [[maybe_unused]] const char* pageEnd) {
#if defined(__SSE2__)
    if (field.size() <= 16 && pageEnd - field.data() >= 16) {
        __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(field.data()));
        __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(chunk, _mm_set1_epi8(0x1F)), chunk);
        __m128i hit = _mm_or_si128(low, _mm_cmpeq_epi8(chunk, _mm_set1_epi8(0x7F)));
        const unsigned inField = field.size() < 16 ? (1u << field.size()) - 1 : 0xFFFFu;
        unsigned controls = static_cast<unsigned>(_mm_movemask_epi8(hit)) & inField;
        unsigned hashes =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, _mm_set1_epi8('#')))) & inField;
        return {controls != 0, hashes != 0};
    }
#endif
    return {text::HoldsControlOr(field.data(), field.size(), '\0'), HoldsHash(field)};
}

// Rules 1 to 3 of the show block ("####" to "##N/A##", "#24:" to "#00:",
// "#0:" to "#00:") on the line appended from `lineStart`. No text of a rule
// holds a line break, so a line ending with CR LF is normalised on its own
// exactly as within the block. A line whose fields hold no "#" can only
// match where the end, title or description is empty or starts with "24:"
// or "0:" (the start follows "==", the link is "KanalID=..."); the scan
// calls this for the other lines only.
void NormaliseLine(std::string& text, size_t lineStart) {
    // In place, each rule left to right without overlap or a second look at
    // what it put in, as ReplaceEvery does: the line is the end of the text.
    constexpr std::string_view rules[3][2] = {{"####", "##N/A##"}, {"#24:", "#00:"}, {"#0:", "#00:"}};
    for (const auto& [from, to] : rules)
        for (size_t at = text.find(from, lineStart); at != std::string::npos;
             at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
}

// The positions the scan's rounds start from. On a page of the site's
// shape they only grow, so none can come again and a list of them is all
// there is to keep (a few bytes a show, where a mark for every position of
// the page would be an eighth of its size); once one does not grow, they
// go into such marks.
class StartedPositions {
public:
    explicit StartedPositions(size_t pageSize) : pageSize_(pageSize) { grown_.reserve(pageSize / 128 + 1); }

    // False when `position` (0 to the page size + 1) was added before.
    bool Add(long position) {
        const size_t at = static_cast<size_t>(position);
        if (marks_.empty()) {
            if (grown_.empty() || at > grown_.back()) {
                grown_.push_back(at);
                return true;
            }
            marks_.assign(pageSize_ + 2, false);
            for (size_t earlier : grown_) marks_[earlier] = true;
        }
        if (marks_[at]) return false;
        marks_[at] = true;
        return true;
    }

private:
    size_t pageSize_;
    std::vector<size_t> grown_;  // while every position was past the one before
    std::vector<bool> marks_;
};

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
    StartedPositions started(page.size());
    BlockWriter block(out, page);
    const size_t blockStart = block.Used();
    // The end of every line, with room to be copied 16 bytes at a time.
    const std::string suffixText = "##[category]##" + std::string(link) + "###\r\n";
    const std::string paddedSuffix = suffixText + std::string(16, ' ');
    const std::string_view suffix(paddedSuffix.data(), suffixText.size());
    const bool linkHoldsHash = HoldsHash(link);
    std::optional<std::pair<size_t, std::string>> onePass;  // the block's length and last end then
    // The end of the last line: a view into the page, or into `endStore`
    // for an end computed or blanked.
    std::string_view lastEnd;
    std::string endStore, nextStore;
    long position = text::Find(page, "</table>", 1);
    long startDiv = search.FindDiv(position);
    PageSearch::Element start = search.ElementFrom(search.FindByte('>', startDiv + 5) + 1);
    while (started.Add(position)) {
        if (!onePass && block.Used() != blockStart && startDiv == 0)
            onePass.emplace(block.Used(), std::string(lastEnd));
        long titleMarker = search.FindAttribute("onclick=", start.end);
        PageSearch::Element title = search.ElementAfter(titleMarker);
        long descriptionMarker = search.FindAttribute("id=", title.end);
        PageSearch::Element description = search.ElementAfter(descriptionMarker);
        long nextDiv = search.FindDiv(description.end);
        PageSearch::Element next = search.ElementAfter(nextDiv + 5);
        // The 1-based start of the next show's text, as the end-time rule
        // compares it.
        long nextShow = next.text.data() - page.data() + 1;
        // The fields as the line takes them; the stop condition compares
        // the start texts whole, as the scan without bounds would.
        std::string_view startText = Bounded(start.text), titleText = Bounded(title.text),
                         descriptionText = Bounded(description.text);
        // A control character in a field would split the record or reach a
        // terminal: each becomes a blank, and the end computed from the
        // start is the one of the start as written.
        std::string_view end;
        bool endStored = true, endHoldsHash;
        if (nextShow < MinimumShowPosition) {
            nextStore = ComputedEndTime(text::BlankControls(startText));
            end = nextStore;
            endHoldsHash = HoldsHash(end);
        } else {
            std::string_view nextText = Bounded(next.text);
            FieldBytes bytes = LookAt(nextText, page.data() + page.size());
            endHoldsHash = bytes.hash;
            if (bytes.control) {
                nextStore = text::BlankControls(nextText);
                end = nextStore;
            } else {
                end = nextText;
                endStored = false;
            }
        }
        position = description.end;
        size_t lineStart = block.Used();
        size_t lineBytes = startText.size() + end.size() + titleText.size() + descriptionText.size() +
                           link.size() + 27;  // "==", four "##", "##[category]##", "###" and CR LF
        if (lineStart - blockStart + lineBytes > MostShowBlockBytes) break;
        if (endStored) {
            endStore.swap(nextStore);
            end = endStore;
        }
        lastEnd = end;
        char* to = block.BeginLine(lineBytes);
        BlockWriter::Literal(to, "==");
        bool mayHoldHash = block.Field(to, startText);
        BlockWriter::Literal(to, "##");
        if (!endStored && block.ReadableAhead(lastEnd))
            BlockWriter::Padded(to, lastEnd);
        else
            BlockWriter::Plain(to, lastEnd);
        BlockWriter::Literal(to, "##");
        mayHoldHash |= block.Field(to, titleText);
        BlockWriter::Literal(to, "##");
        mayHoldHash |= block.Field(to, descriptionText);
        BlockWriter::Padded(to, suffix);
        block.EndLine(to);
        if (mayHoldHash || linkHoldsHash || endHoldsHash || BeginsLikeANormalisedEnd(lastEnd) ||
            BeginsLikeANormalisedEnd(titleText) || BeginsLikeANormalisedEnd(descriptionText)) {
            std::string line(block.Written(lineStart));
            NormaliseLine(line, 0);
            block.Rewrite(lineStart, line);
        }
        // Inline: start texts are a few bytes, where calling memcmp costs more.
        if (start.text.size() == lastStart.size() && SameBytes(start.text.data(), lastStart.data(), lastStart.size()))
            return std::string(lastEnd);
        start = next;
        startDiv = nextDiv;
    }
    if (!onePass) return std::string(lastEnd);
    block.CutTo(onePass->first);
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
    // A start at or past 24:00 is no time of day: it ends as a missing one does.
    if (60 * hours + minutes >= 24 * 60) hours = minutes = 0;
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
