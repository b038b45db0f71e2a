// The listing scraper as it was first written, step by step over the text
// primitives: the reference that the product's faster scan must match byte
// for byte (tests/guide/listing_scraper_reference_test.cpp, the listing
// scraper's fuzz target), with the bounds and the cleaning of hostile
// pages added as plainly: each field cut at MostFieldBytes with its control
// characters as blanks, and no line that would take the block (normalised)
// past MostShowBlockBytes. Not part of the product.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "guide/element_text.h"
#include "guide/listing_scraper.h"
#include "guide/listings_host.h"
#include "platform/clock.h"
#include "text/text.h"

namespace reference {

inline std::string ClockText(const platform::LocalTime& now) {
    return text::TwoDigits(now.hour) + ":" + text::TwoDigits(now.minute) + ":" + text::TwoDigits(now.second);
}

inline std::string SourceLine(const std::string& channel, const std::string& dayText,
                              const platform::LocalTime& now) {
    char year[16];
    std::snprintf(year, sizeof year, "%04d", now.year);
    return "[Data fra http://" + std::string(guide::ListingsHost()) + "/tv/ for " + channel + " " + dayText +
           " opdateret d. " + text::TwoDigits(now.day) + "/" + text::TwoDigits(now.month) + "/" + year +
           " kl. " + ClockText(now) + "]\r\n";
}

// The C0 bytes and DEL as blanks, written out here rather than taken from
// the text module, so that a narrower rule there shows as a difference.
inline std::string Blanked(std::string text) {
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == '\x7F') c = ' ';
    return text;
}

inline std::string Field(const std::string& text) { return Blanked(text.substr(0, guide::MostFieldBytes)); }

inline std::string Normalised(const std::string& block) {
    std::string normalised = text::ReplaceEvery(block, "####", "##N/A##");
    normalised = text::ReplaceEvery(normalised, "#24:", "#00:");
    return text::ReplaceEvery(normalised, "#0:", "#00:");
}

struct ShowScan {
    std::string block;
    std::string lastEnd;
};

inline ShowScan ScanShows(std::string_view page, const std::string& link) {
    using guide::CutElementText;
    using guide::ElementText;
    const std::string lastStart = CutElementText(page, "<div>", text::FindLast(page, "<div>")).text;
    std::vector<bool> started(page.size() + 2, false);
    std::optional<ShowScan> onePass;
    ShowScan scan;
    long position = text::Find(page, "</table>", 1);
    while (!started[position]) {
        started[position] = true;
        if (!onePass && !scan.block.empty() && text::Find(page, "<div>", position) == 0) onePass = scan;
        ElementText start = CutElementText(page, "<div>", position);
        ElementText title = CutElementText(page, "onclick=", start.end);
        ElementText description = CutElementText(page, "id=", title.end);
        long nextShow = text::Find(page, ">", text::Find(page, "<div>", description.end) + 5) + 1;
        std::string end = nextShow < 500 ? guide::ComputedEndTime(Field(start.text))
                                         : Field(text::Cut(page, nextShow, text::Find(page, "<", nextShow) - nextShow));
        position = description.end;
        std::string line = "==" + Field(start.text) + "##" + end + "##" + Field(title.text) + "##" +
                           Field(description.text) + "##[category]##" + link + "###\r\n";
        if (scan.block.size() + line.size() > guide::MostShowBlockBytes / 2 &&
            Normalised(scan.block).size() + line.size() > guide::MostShowBlockBytes)
            break;
        scan.lastEnd = end;
        scan.block += line;
        if (start.text == lastStart) return scan;
    }
    return onePass ? *onePass : scan;
}

inline guide::ScrapedListing ScrapeListingPage(std::string_view page, const std::string& channel,
                                               const std::string& listingId, const std::string& lastDayEnd,
                                               const platform::LocalTime& now) {
    guide::ScrapedListing listing;
    listing.dayText = guide::DayText(page);
    ShowScan scan = ScanShows(page, Blanked(text::ReplaceEvery("KanalID=" + listingId, " ", "")));
    std::string block = Normalised(scan.block);
    std::string dayEnd = lastDayEnd == "0" ? scan.lastEnd : lastDayEnd;
    std::string infoLine = text::ReplaceEvery(
        "[Channel Info: Day = \"" + listing.dayText + "\" LastDayEnd = \"" + dayEnd + "\"]", "\"0:", "\"00:");
    listing.guideText = SourceLine(channel, listing.dayText, now) + block + infoLine;
    return listing;
}

}  // namespace reference
