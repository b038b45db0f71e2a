// The category pages of one download tagged together, on any pages and guide
// text: the category name, the page, then the guide text. Tagged with the
// page under its own label and again under a second label, the text is what
// tagging one page after another gives.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "guide/category_scraper.h"
#include "tests/fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input(data, size);
    const std::string category = input.Text();
    const std::string page = input.Text();
    const std::string guide = input.Rest();
    const std::string label = guide::CategoryRequestFor(category).label;
    const guide::CategoryPageText pages[] = {{page, label}, {page, "Film"}};
    const std::string oneAfterAnother =
        guide::TagFromCategoryPage(page, "Film", guide::TagFromCategoryPage(page, label, guide));
    if (guide::TagFromCategoryPages(guide, pages) != oneAfterAnother) std::abort();
    return 0;
}
