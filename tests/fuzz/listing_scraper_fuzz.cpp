// The listing scraper on any page: byte 0 switches AdvancedDownload, bytes
// 1 to 3 enable categories bit by bit, byte 4 sets the hour; then the
// listing page and the category pages, served in the order requested.
// Whatever the pages, the file is written and keeps its channel info line,
// and the listing page scrapes byte for byte as the scraper's first,
// step-by-step version scrapes it (tests/guide/listing_scraper_reference.h).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "guide/cache_file.h"
#include "guide/channel_download.h"
#include "guide/listing_scraper.h"
#include "settings/category_table.h"
#include "tests/guide/listing_scraper_reference.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/fuzz/fuzz_setup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::ResetPlugin();
    fuzz::Input input(data, size);
    bool advanced = input.Byte() & 1;
    uint32_t enabled = input.Byte() | (input.Byte() << 8) | (input.Byte() << 16);
    fake::SetTimeOfDay(input.Byte() % 24, 30, 0);
    fake::RegistrySet(settings::SettingsKey, "AdvancedDownload", advanced ? "1" : "0");
    for (size_t i = 0; i < settings::CategoryTable.size(); ++i)
        fake::RegistrySet(settings::SettingsKey, std::string(settings::CategoryTable[i].name),
                          (enabled >> i) & 1 ? "1" : "0");
    std::vector<std::string> pages;
    pages.push_back(input.Text());
    while (pages.size() < 23) pages.push_back(input.Text());
    size_t served = 0;
    fake::SetHttpResponder(
        [&](const platform::HttpGet&) { return served < pages.size() ? pages[served++] : ""; });
    guide::DOWNLOADTVGUIDE("FUZZ", "0", "0");
    std::string guide;
    if (!guide::ReadGuideCacheFile("FUZZ", guide)) std::abort();
    if (guide.find("[Channel Info: Day = \"") == std::string::npos) std::abort();
    platform::LocalTime now = platform::Now();
    for (const char* lastDayEnd : {"0", "24:20"}) {
        for (const char* listingId : {"999", " 1 2"}) {
            guide::ScrapedListing fast = guide::ScrapeListingPage(pages[0], "FUZZ", listingId, lastDayEnd, now);
            guide::ScrapedListing slow = reference::ScrapeListingPage(pages[0], "FUZZ", listingId, lastDayEnd, now);
            if (fast.guideText != slow.guideText || fast.dayText != slow.dayText) std::abort();
        }
    }
    return 0;
}
