// Cutting the text of one page element by its marker, the step both
// scrapers repeat for every field they take from a page.
#pragma once

#include <string>
#include <string_view>

namespace guide {

struct ElementText {
    std::string text;  // the element's text
    long end = 0;      // position of the "<" that ends it; 0 when none follows
};

// Finds `marker` from 1-based `from` (0 when absent, always 0 from 0), then
// the first ">" from 5 past it for "<div>" or from it for any other marker;
// the text runs from just after that ">" up to the next "<" (to the end of
// the page when none follows).
ElementText CutElementText(std::string_view page, std::string_view marker, long from);

}  // namespace guide
