// The listing page alone through the scraper, the stage of a download that
// reads it: byte 0 sets the hour, byte 1 the last-day end passed in (below
// 128 "0", the rule of a first download, else the text of its low bits as
// minutes "HH:MM"), then the page. The guide text and the day text are
// byte for byte what the scraper's first, step-by-step version makes of
// the page (listing_reference_check.cpp). No registry, files or transfers:
// the download around it has its own target, listing_scraper_fuzz.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "guide/listing_scraper.h"
#include "platform/clock.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/fuzz/listing_reference_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input(data, size);
    platform::LocalTime now{2024, 10, 18, 5, input.Byte() % 24, 30, 0, 0};
    uint8_t end = input.Byte();
    std::string lastDayEnd = "0";
    if (end >= 128) {
        char text[8];
        std::snprintf(text, sizeof text, "%02d:%02d", (end & 127) / 60 % 24, (end & 127) % 60);
        lastDayEnd = text;
    }
    std::string page = input.Rest();
    guide::ScrapedListing scraped = guide::ScrapeListingPage(page, "FUZZ", " 1 2", lastDayEnd, now);
    if (!fuzz::ScrapedAsTheReferenceScrapes(page, " 1 2", lastDayEnd, now, scraped.dayText, scraped.guideText))
        std::abort();
    return 0;
}
