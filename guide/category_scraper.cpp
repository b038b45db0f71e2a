// The category scraper: the scan of a category page for its entries' keys,
// and the tagging of the matching show lines with the category's label.
#include "guide/category_scraper.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "guide/element_text.h"
#include "guide/fetch.h"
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
        ElementText entry = CutElementText(page, "<div>", position);
        keys.push_back(entry.text);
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
