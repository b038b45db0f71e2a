// The category scraper: the scan of a category page for its entries' keys,
// and the tagging of the matching show lines with the category's label.
#include "guide/category_scraper.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <unordered_map>
#include <utility>

#include "guide/element_text.h"
#include "guide/fetch.h"
#include "text/byte_search.h"
#include "settings/category_table.h"
#include "text/text.h"

namespace guide {
namespace {

constexpr std::string_view Placeholder = "[category]";

bool SharesAByte(std::string_view a, std::string_view b) {
    return a.find_first_of(b) != std::string_view::npos;
}

// Tagging in one pass gives what tagging key by key gives when no tag can
// create or destroy a match of another: the label neither forms nor breaks
// "==", "###" or "[category]" (it holds none of = # [ ] and is no piece of
// "category", which also rules out the empty label), and no key holds a byte
// of the label or of the placeholder, so every "==" + key match and every
// "###" stays where it was. The matches then all lie in the text as it was
// before the first tag, and the order of the keys no longer matters.
bool TagsAreIndependent(const std::string& label, const std::vector<std::string>& keys) {
    if (SharesAByte(label, "=#[]") || std::string_view("category").find(label) != std::string_view::npos)
        return false;
    return std::none_of(keys.begin(), keys.end(), [&](const std::string& key) {
        return SharesAByte(key, label) || SharesAByte(key, Placeholder);
    });
}

// The 0-based position of the first "==" + key for each key (npos when there
// is none), from one walk over every "==" of the text (overlapping ones too)
// for the keys of five bytes and more, found by their first five.
std::vector<size_t> FirstMatches(std::string_view guideText, const std::vector<std::string>& keys) {
    std::vector<size_t> first(keys.size(), std::string_view::npos);
    std::unordered_map<std::string_view, std::vector<size_t>> longKeys;
    for (size_t i = 0; i < keys.size(); ++i) {
        if (keys[i].size() >= 5)
            longKeys[std::string_view(keys[i]).substr(0, 5)].push_back(i);
        else if (!keys[i].empty())
            first[i] = guideText.find("==" + keys[i]);
    }
    if (longKeys.empty()) return first;
    for (size_t at = guideText.find("=="); at != std::string_view::npos; at = guideText.find("==", at + 1)) {
        auto bucket = longKeys.find(guideText.substr(at + 2, 5));
        if (bucket == longKeys.end()) continue;
        for (size_t i : bucket->second)
            if (first[i] == std::string_view::npos && guideText.compare(at + 2, keys[i].size(), keys[i]) == 0)
                first[i] = at;
    }
    return first;
}

// The text itself when no key matches a line, so that a page that labels
// nothing costs no copy of the guide text.
std::string TagInOnePass(std::string guideText, const std::vector<std::string>& keys,
                         const std::string& label) {
    std::vector<std::pair<size_t, size_t>> lines;  // [first, end) of each matched show line
    for (size_t first : FirstMatches(guideText, keys)) {
        if (first == std::string::npos) continue;
        size_t end = guideText.find("###", first);
        lines.emplace_back(first, end == std::string::npos ? guideText.size() : end);
    }
    if (lines.empty()) return guideText;
    std::sort(lines.begin(), lines.end());
    std::string tagged;
    tagged.reserve(guideText.size() + lines.size() * label.size());
    size_t copied = 0;
    for (auto [first, end] : lines) {
        // Lines that overlap share their end (both run to the same "###").
        first = std::max(first, copied);
        std::string_view upToLineEnd(guideText.data(), end);
        for (size_t at = upToLineEnd.find(Placeholder, first); at != std::string_view::npos;
             at = upToLineEnd.find(Placeholder, at + Placeholder.size())) {
            tagged.append(guideText, copied, at - copied).append(label);
            copied = at + Placeholder.size();
        }
    }
    return tagged.append(guideText, copied);
}

// "\x01", a run of "\x02" longer than any in the texts, "\x03": it occurs in
// none of them, and its run cannot join a neighbour's, so after tagging it
// occurs exactly where it was put.
std::string UnusedMask(const std::string& guideText, const std::string& label,
                       const std::vector<std::string>& keys) {
    size_t longest = 0;
    auto measure = [&longest](std::string_view s) {
        size_t run = 0;
        for (char c : s) longest = std::max(longest, run = c == '\x02' ? run + 1 : 0);
    };
    measure(guideText);
    measure(label);
    for (const std::string& key : keys) measure(key);
    return "\x01" + std::string(longest + 1, '\x02') + "\x03";
}

// CutElementText(page, "<div>", from), its searches made with NextByte:
// the "<" of the next "<div>", the ">" from five past it, the "<" after.
struct DivEntry {
    std::string_view text;
    long end = 0;
};
DivEntry DivEntryFrom(std::string_view page, long from) {
    const char* const data = page.data();
    const size_t size = page.size();
    long m = 0;  // the 1-based "<div>", 0 when none
    if (from >= 1 && static_cast<size_t>(from) <= size + 1) {
        for (size_t i = static_cast<size_t>(from - 1);;) {
            size_t k = text::NextByte(data, size, i, '<');
            if (size - k < 5) break;
            if (std::memcmp(data + k + 1, "div>", 4) == 0) {
                m = static_cast<long>(k) + 1;
                break;
            }
            i = k + 1;
        }
    }
    // The ">" from m + 5 (from 5 when there is no "<div>"), then the "<".
    size_t g = text::NextByte(data, size, static_cast<size_t>(m + 5 - 1), '>');
    DivEntry entry;
    if (g == size) {
        // No ">": the text runs from the first byte to the first "<".
        size_t e = text::NextByte(data, size, 0, '<');
        entry.end = e == size ? 0 : static_cast<long>(e) + 1;
        entry.text = page.substr(0, e);
        return entry;
    }
    size_t e = text::NextByte(data, size, g + 1, '<');
    entry.end = e == size ? 0 : static_cast<long>(e) + 1;
    entry.text = page.substr(g + 1, e - (g + 1));
    return entry;
}

constexpr std::string_view NoShowsText = "Der blev ikke fundet nogen udsendelser.";

// Up to five bytes as one number, with their count: the part of a key the
// show lines are looked up by.
uint64_t PrefixKey(std::string_view s) {
    uint64_t key = 0;
    const size_t count = s.size() < 5 ? s.size() : 5;
    for (size_t i = 0; i < count; ++i) key = (key << 8) | static_cast<unsigned char>(s[i]);
    return (key << 8) | count;
}

// The show lines of a guide text, found once for all the pages that tag
// it: every "==" by the five bytes after it (or fewer at the end of the
// text), every "###" and every "[category]", all as positions in the text
// as it stood. While tags cannot make or break a match (see
// TagFromCategoryPages), the first "==" + key, the "###" after it and the
// placeholders between them are where they were, so a page only marks the
// placeholders its keys reach; Apply writes the labels at the end.
class GuideLines {
public:
    explicit GuideLines(std::string text) : text_(std::move(text)) {
        const std::string_view all(text_);
        FindMarkers();
        labelOf_.assign(placeholders_.size(), nullptr);
        // A chain per prefix in text order: built from the last record back.
        size_t slots = 16;
        while (slots < 2 * records_.size()) slots *= 2;
        heads_.assign(slots, {0, NoRecord});
        next_.assign(records_.size(), NoRecord);
        for (size_t i = records_.size(); i-- > 0;) {
            Slot& slot = SlotOf(PrefixKey(all.substr(records_[i] + 2)));
            next_[i] = slot.first;
            slot.first = static_cast<uint32_t>(i);
        }
        // For each record the first "###" and the first placeholder at or
        // after it, by one merge of the sorted positions.
        lineEnd_.resize(records_.size());
        firstPlaceholder_.resize(records_.size());
        size_t h = 0, p = 0;
        for (size_t i = 0; i < records_.size(); ++i) {
            while (h < hashes_.size() && hashes_[h] < records_[i]) ++h;
            while (p < placeholders_.size() && placeholders_[p] < records_[i]) ++p;
            lineEnd_[i] = h < hashes_.size() ? hashes_[h] : static_cast<uint32_t>(text_.size());
            firstPlaceholder_[i] = static_cast<uint32_t>(p);
        }
    }

    // Labels the placeholders still open in the show line of `key`.
    void Tag(const std::string& key, const std::string_view* label) {
        if (key.empty()) return;
        size_t end, p;
        if (key.size() >= 5) {
            uint32_t record = FirstRecord(key);
            if (record == NoRecord) return;
            end = lineEnd_[record];
            p = firstPlaceholder_[record];
        } else {
            size_t first = FirstShortMatch(key);
            if (first == std::string_view::npos) return;
            auto hash = std::lower_bound(hashes_.begin(), hashes_.end(), first);
            end = hash == hashes_.end() ? text_.size() : *hash;
            p = static_cast<size_t>(std::lower_bound(placeholders_.begin(), placeholders_.end(), first) -
                                    placeholders_.begin());
        }
        for (; p < placeholders_.size() && placeholders_[p] + Placeholder.size() <= end; ++p)
            if (labelOf_[p] == nullptr) labelOf_[p] = label;
    }

    // The text with every marked placeholder replaced by its label.
    std::string Apply() && {
        size_t size = text_.size();
        bool any = false;
        for (const std::string_view* label : labelOf_)
            if (label != nullptr) size += label->size() - Placeholder.size(), any = true;
        if (!any) return std::move(text_);
        std::string tagged;
        tagged.reserve(size);
        size_t copied = 0;
        for (size_t i = 0; i < placeholders_.size(); ++i) {
            if (labelOf_[i] == nullptr) continue;
            tagged.append(text_, copied, placeholders_[i] - copied).append(*labelOf_[i]);
            copied = placeholders_[i] + Placeholder.size();
        }
        return tagged.append(text_, copied);
    }

private:
    static constexpr uint32_t NoRecord = UINT32_MAX;

    // Every "==" and "###" (overlapping ones too) and every "[category]"
    // (which cannot overlap), in one pass of 64 bytes at a time: masks of
    // "=", "#" and "[", the bytes of a marker's later bytes shifted onto its
    // first, with the next block's first two bytes for the ones across.
    void FindMarkers() {
        const char* const data = text_.data();
        const size_t size = text_.size();
        records_.reserve(size / 64 + 1);
        hashes_.reserve(size / 64 + 1);
        placeholders_.reserve(size / 64 + 1);
        auto at = [&](size_t i, char c) -> uint64_t { return i < size && data[i] == c ? 1 : 0; };
        for (size_t block = 0; block < size; block += 64) {
            const size_t count = size - block < 64 ? size - block : 64;
            const char* const from = data + block;
            uint64_t equals, hashes, opens;
            if (count == 64) {
                equals = text::ByteMask64(from, '=');
                hashes = text::ByteMask64(from, '#');
                opens = text::ByteMask64(from, '[');
            } else {
                equals = text::ByteMaskOfFew(from, count, '=');
                hashes = text::ByteMaskOfFew(from, count, '#');
                opens = text::ByteMaskOfFew(from, count, '[');
            }
            uint64_t records = equals & ((equals >> 1) | (at(block + 64, '=') << 63));
            uint64_t triples = hashes & ((hashes >> 1) | (at(block + 64, '#') << 63)) &
                               ((hashes >> 2) | (at(block + 64, '#') << 62) | (at(block + 65, '#') << 63));
            for (; records != 0; records &= records - 1)
                records_.push_back(static_cast<uint32_t>(block + text::LowestBit(records)));
            for (; triples != 0; triples &= triples - 1)
                hashes_.push_back(static_cast<uint32_t>(block + text::LowestBit(triples)));
            for (; opens != 0; opens &= opens - 1) {
                size_t k = block + text::LowestBit(opens);
                if (size - k >= Placeholder.size() && std::memcmp(data + k, "[category]", 10) == 0)
                    placeholders_.push_back(static_cast<uint32_t>(k));
            }
        }
    }
    struct Slot {
        uint64_t key;
        uint32_t first;
    };

    Slot& SlotOf(uint64_t key) {
        size_t mask = heads_.size() - 1;
        for (size_t i = static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & mask;; i = (i + 1) & mask)
            if (heads_[i].first == NoRecord || heads_[i].key == key) {
                heads_[i].key = key;
                return heads_[i];
            }
    }

    const Slot* FindSlot(uint64_t key) const {
        size_t mask = heads_.size() - 1;
        for (size_t i = static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & mask;; i = (i + 1) & mask) {
            if (heads_[i].first == NoRecord) return nullptr;
            if (heads_[i].key == key) return &heads_[i];
        }
    }

    // The index of the first record of "==" + `key` (five bytes or more);
    // NoRecord when none.
    uint32_t FirstRecord(const std::string& key) const {
        const Slot* slot = FindSlot(PrefixKey(key));
        if (slot == nullptr) return NoRecord;
        const std::string_view all(text_);
        for (uint32_t i = slot->first; i != NoRecord; i = next_[i])
            if (all.compare(records_[i] + 2, key.size(), key) == 0) return i;
        return NoRecord;
    }

    // The 0-based position of the first "==" + `key` (under five bytes,
    // which the prefixes do not tell apart); npos when none.
    size_t FirstShortMatch(const std::string& key) {
        auto known = shortKeys_.find(key);
        if (known != shortKeys_.end()) return known->second;
        size_t at = std::string_view(text_).find("==" + key);
        shortKeys_.emplace(key, at);
        return at;
    }

    std::string text_;
    std::vector<uint32_t> records_, hashes_, placeholders_;
    std::vector<const std::string_view*> labelOf_;
    std::vector<Slot> heads_;
    std::vector<uint32_t> next_;
    std::vector<uint32_t> lineEnd_, firstPlaceholder_;  // per record
    std::unordered_map<std::string, size_t> shortKeys_;
};

// A label whose tags cannot make or break a "==", "###" or "[category]".
bool LabelIsInert(std::string_view label) {
    return !SharesAByte(label, "=#[]") && std::string_view("category").find(label) == std::string_view::npos;
}

}  // namespace

std::vector<std::string> CategoryPageKeys(std::string_view page) {
    const std::string lastKey = CutElementText(page, "<div>", text::FindLast(page, "<div>")).text;
    // A round depends on its start position only: a position met twice means
    // the scan would go round for ever, so it ends there.
    std::vector<bool> started(page.size() + 2, false);
    std::vector<std::string> keys;
    keys.reserve(16);  // a category lists a few shows a day
    long position = text::Find(page, "</table>", 1);
    while (!started[position]) {
        started[position] = true;
        DivEntry entry = DivEntryFrom(page, position);
        keys.emplace_back(entry.text);
        position = entry.end;
        if (keys.back() == lastKey) break;
    }
    return keys;
}

std::string TagShowLine(const std::string& guideText, const std::string& key, const std::string& label) {
    if (key.empty()) return guideText;
    long first = text::Find(guideText, "==" + key, 1);
    if (first == 0) return guideText;
    long end = text::Find(guideText, "###", first);
    if (end == 0) end = static_cast<long>(guideText.size()) + 1;
    return text::Cut(guideText, 1, first - 1) +
           text::ReplaceEvery(text::Cut(guideText, first, end - first), Placeholder, label) +
           text::Cut(guideText, end, -1);
}

std::string TagShowLines(const std::string& guideText, const std::vector<std::string>& keys,
                         const std::string& label) {
    if (TagsAreIndependent(label, keys)) return TagInOnePass(guideText, keys, label);
    // Key by key. A label that holds the placeholder (a name outside the table
    // is its own label) would put one back for each it fills, and a line that
    // the page lists again would grow by the label each time: the label's
    // placeholders are its text, so they are masked until every key is done
    // (for any other label the mask is never written and changes nothing).
    std::string mask = UnusedMask(guideText, label, keys);
    std::string maskedLabel = text::ReplaceEvery(label, Placeholder, mask);
    std::string tagged = guideText;
    for (const std::string& key : keys) tagged = TagShowLine(tagged, key, maskedLabel);
    return text::ReplaceEvery(tagged, mask, Placeholder);
}

std::string TagFromCategoryPage(std::string_view page, const std::string& label, std::string guideText) {
    if (page.find("Der blev ikke fundet nogen udsendelser.") != std::string_view::npos) return guideText;
    std::vector<std::string> keys = CategoryPageKeys(page);
    if (TagsAreIndependent(label, keys)) return TagInOnePass(std::move(guideText), keys, label);
    return TagShowLines(guideText, keys, label);
}

CategoryRequest CategoryRequestFor(const std::string& categoryName) {
    const settings::Category* row = settings::FindCategory(categoryName);
    if (row == nullptr) return {"0", categoryName};
    return {std::to_string(row->number), std::string(row->label)};
}

std::string DOWNLOADCATEGORY(const std::string& listingId, const std::string& categoryName,
                             const std::string& dayOffset, const std::string& guideText) {
    CategoryRequest category = CategoryRequestFor(categoryName);
    return TagFromCategoryPage(FetchListingPage(dayOffset, listingId, category.number), category.label,
                               guideText);
}

}  // namespace guide

namespace guide {

std::string TagFromCategoryPages(std::string guideText, std::span<const CategoryPageText> pages) {
    // The text's positions hold while it fits them (positions are 32-bit).
    std::optional<GuideLines> lines;
    std::array<bool, 256> labelBytes{};  // the bytes of the labels marked but not yet written
    for (const CategoryPageText& category : pages) {
        if (category.page.find(NoShowsText) != std::string_view::npos) continue;
        std::vector<std::string> keys = CategoryPageKeys(category.page);
        bool together = LabelIsInert(category.label) && guideText.size() < UINT32_MAX;
        if (together) {
            std::array<bool, 256> bytes = labelBytes;
            for (unsigned char c : category.label) bytes[c] = true;
            for (unsigned char c : Placeholder) bytes[c] = true;
            for (const std::string& key : keys)
                for (unsigned char c : key)
                    if (bytes[c]) together = false;
            if (together) labelBytes = bytes;
        }
        if (!together) {
            // Written as it is so far, then this page on its own.
            if (lines) guideText = std::move(*lines).Apply(), lines.reset();
            labelBytes = {};
            guideText = TagShowLines(guideText, keys, std::string(category.label));
            continue;
        }
        if (!lines) lines.emplace(std::move(guideText));
        for (const std::string& key : keys) lines->Tag(key, &category.label);
    }
    if (lines) return std::move(*lines).Apply();
    return guideText;
}

}  // namespace guide
