// Writing one category's labels into a guide text.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace guide {

// The keys (start-time texts) of a category page's "<div>" entries in scan
// order: from the first "</table>" up to the entry whose key equals the key of
// the page's last "<div>". Ends on every page: a scan that comes back to a
// position it started from stops there.
std::vector<std::string> CategoryPageKeys(std::string_view page);

// The guide text with every "[category]" replaced by `label` in the show line
// of `key`: from the first "==" + `key` to the next "###" (or the end). An
// empty key, or one that no "==" introduces, changes nothing.
std::string TagShowLine(const std::string& guideText, const std::string& key, const std::string& label);

// TagShowLine for each key in order, with the same result, in one pass over
// the guide text when the label and keys cannot interfere with each other.
// The placeholders a label holds are its text: a later key never fills them,
// so a line is filled once however often the keys name it.
std::string TagShowLines(const std::string& guideText, const std::vector<std::string>& keys,
                         const std::string& label);

// The guide text tagged from one category page; unchanged when the page says
// "Der blev ikke fundet nogen udsendelser.". Taken by value: a caller that
// moves its text in gets it back without a copy when nothing is labelled.
std::string TagFromCategoryPage(std::string_view page, const std::string& label, std::string guideText);

// One downloaded category page and the label its shows get.
struct CategoryPageText {
    std::string_view page;
    std::string_view label;
};

// The guide text tagged from each page in turn, as TagFromCategoryPage one
// page after another gives it: each page works on the text the ones before
// it left. The show lines are found once for all pages and the labels
// written in one pass at the end, wherever pages, keys and labels cannot
// reach into each other's matches (labels without "=", "#", "[", "]" and no
// piece of "category"; keys without a byte of a label or the placeholder);
// a page where they could is tagged on its own.
std::string TagFromCategoryPages(std::string guideText, std::span<const CategoryPageText> pages);

// What the site is asked for and what the guide shows for one category: the
// number of its row in CategoryTable and its label; a name not in the table
// requests number 0 and is its own label.
struct CategoryRequest {
    std::string number;
    std::string label;
};
CategoryRequest CategoryRequestFor(const std::string& categoryName);

// Fetches the category page of `categoryName` and returns `guideText` with
// the category's label in the show lines that the page lists. A name not in
// CategoryTable requests number 0 and is its own label.
std::string DOWNLOADCATEGORY(const std::string& listingId, const std::string& categoryName,
                             const std::string& dayOffset, const std::string& guideText);

}  // namespace guide
