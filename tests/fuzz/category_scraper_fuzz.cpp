// The category scraper on any page and guide text: the category name, the
// page, then the guide text. Nothing outside a matched show line may change.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "guide/category_scraper.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/fuzz/fuzz_setup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::PluginInput plugin;
    fuzz::Input input(data, size);
    std::string category = input.Text();
    std::string page = input.Text();
    std::string guide = input.Rest();
    fake::SetHttpResponder([&](const platform::HttpGet&) { return page; });
    std::string tagged = guide::DOWNLOADCATEGORY("1", category, "0", guide);
    // Tagging only ever replaces placeholders, so the text can only change
    // where "[category]" stood.
    if (guide.find("[category]") == std::string::npos && tagged != guide) std::abort();
    return 0;
}
