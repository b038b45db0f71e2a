// The listing page alone through the scraper, the stage of a download that
// reads it: byte 0 sets the hour (its low seven bits) and, with bit 7,
// asks for the scraper's first, step-by-step version as well
// (listing_reference_check.cpp); byte 1 the last-day end passed in (below
// 128 "0", the rule of a first download, else the text of its low bits as
// minutes "HH:MM"); then the page. Every guide text is a source line for
// the channel, show lines that begin with "==" and end with the channel's
// link, and the channel info line with the day text and the last-day end,
// no control character inside a line; with bit 7 it is also byte for byte
// what the first version makes of the page. The first version costs more
// than the scraper itself, so only the inputs that ask for it pay for it,
// and mutations reach them as often as the rest. No registry, files or
// transfers: the download around it has its own target,
// listing_scraper_fuzz, which compares every page with the first version.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "guide/listing_scraper.h"
#include "platform/clock.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/fuzz/listing_reference_check.h"
#include "text/text.h"

namespace {

using fuzz::Require;

bool StartsWith(std::string_view s, std::string_view start) { return s.substr(0, start.size()) == start; }

bool EndsWith(std::string_view s, std::string_view end) {
    return s.size() >= end.size() && s.substr(s.size() - end.size()) == end;
}

bool HoldsNoControl(std::string_view line) {
    for (char c : line)
        if (static_cast<unsigned char>(c) < 0x20) return false;
    return true;
}

// The shape of every guide text the scraper makes.
void CheckShape(const guide::ScrapedListing& scraped, const std::string& lastDayEnd) {
    std::string_view guide = scraped.guideText;
    Require(HoldsNoControl(scraped.dayText) && scraped.dayText.size() <= guide::MostFieldBytes);
    size_t end = guide.find("\r\n");
    Require(end != std::string_view::npos);
    std::string_view source = guide.substr(0, end);
    Require(StartsWith(source, "[Data fra http://") && EndsWith(source, "]") && HoldsNoControl(source));
    Require(source.find("/tv/ for FUZZ " + scraped.dayText + " opdateret d. 18/10/2024 kl. ") !=
            std::string_view::npos);
    size_t at = end + 2;
    for (size_t next; (next = guide.find("\r\n", at)) != std::string_view::npos; at = next + 2) {
        std::string_view show = guide.substr(at, next - at);
        Require(StartsWith(show, "==") && EndsWith(show, "##KanalID=12###") && HoldsNoControl(show));
    }
    std::string_view info = guide.substr(at);
    Require(HoldsNoControl(info));
    if (lastDayEnd == "0") {
        Require(StartsWith(info, "[Channel Info: Day = \"") && EndsWith(info, "\"]"));
    } else {
        Require(info == text::ReplaceEvery("[Channel Info: Day = \"" + scraped.dayText + "\" LastDayEnd = \"" +
                                               lastDayEnd + "\"]",
                                           "\"0:", "\"00:"));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input(data, size);
    uint8_t first = input.Byte();
    bool compare = first & 0x80;
    platform::LocalTime now{2024, 10, 18, 5, (first & 0x7f) % 24, 30, 0, 0};
    uint8_t end = input.Byte();
    std::string lastDayEnd = "0";
    if (end >= 128) {
        char text[8];
        std::snprintf(text, sizeof text, "%02d:%02d", (end & 127) / 60 % 24, (end & 127) % 60);
        lastDayEnd = text;
    }
    std::string page = input.Rest();
    guide::ScrapedListing scraped = guide::ScrapeListingPage(page, "FUZZ", " 1 2", lastDayEnd, now);
    CheckShape(scraped, lastDayEnd);
    if (compare)
        Require(fuzz::ScrapedAsTheReferenceScrapes(page, " 1 2", lastDayEnd, now, scraped.dayText, scraped.guideText));
    return 0;
}
