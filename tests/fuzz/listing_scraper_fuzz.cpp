// The listing scraper on any page: byte 0 switches AdvancedDownload, bytes
// 1 to 3 enable categories bit by bit (the first four set: table order and
// the first label winning need two, and more would only repeat the
// category scraper, which has a target of its own), byte 4 sets the hour; then the
// listing page and the category pages, served in the order requested. The
// channel's listing id holds blanks (fuzz_setup.h), which its link drops. Whatever the
// pages, the file is written and keeps its channel info line, and without
// AdvancedDownload it is byte for byte what the scraper's first,
// step-by-step version makes of the page (listing_reference_check.cpp).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "guide/cache_file.h"
#include "guide/channel_download.h"
#include "guide/listing_scraper.h"
#include "settings/category_table.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/fuzz/fuzz_setup.h"
#include "tests/fuzz/listing_reference_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::PluginInput plugin;
    fuzz::Input input(data, size);
    bool advanced = input.Byte() & 1;
    uint32_t enabled = input.Byte() | (input.Byte() << 8) | (input.Byte() << 16);
    fake::SetTimeOfDay(input.Byte() % 24, 30, 0);
    fake::RegistrySet(settings::SettingsKey, "AdvancedDownload", advanced ? "1" : "0");
    // Read only with AdvancedDownload "1".
    int categories = 0;
    for (size_t i = 0; advanced && i < settings::CategoryTable.size(); ++i) {
        bool on = (enabled >> i) & 1 && categories < 4;
        categories += on;
        fake::RegistrySet(settings::SettingsKey, std::string(settings::CategoryTable[i].name),
                          on ? "1" : "0");
    }
    std::vector<std::string> pages;
    pages.push_back(input.Text());
    while (pages.size() < 23) pages.push_back(input.Text());
    size_t served = 0;
    fake::SetHttpResponder(
        [&](const platform::HttpGet&) { return served < pages.size() ? pages[served++] : ""; });
    guide::DOWNLOADTVGUIDE("FUZZ", "0", "0");
    const std::string* file = fake::MemoryFile(guide::CacheFilePath("FUZZ"));
    if (file == nullptr || file->find("[Channel Info: Day = \"") == std::string::npos) std::abort();
    // The clock stood still through the download: the source line's time is now.
    if (!advanced &&
        !fuzz::WrittenAsTheReferenceScrapes(pages[0], fuzz::FuzzListingId, platform::Now(), *file))
        std::abort();
    return 0;
}
