// Writing one category's labels into a guide text.
#pragma once

#include <string>

namespace guide {

// Fetches the category page of `categoryName` and returns `guideText` with
// the category's label in the show lines that the page lists.
std::string DOWNLOADCATEGORY(const std::string& listingId, const std::string& categoryName,
                             const std::string& dayOffset, const std::string& guideText);

}  // namespace guide
