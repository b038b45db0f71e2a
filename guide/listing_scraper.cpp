// The listing scraper: the day text, the scan that cuts the page into show
// lines, and the channel info line.
#include "guide/listing_scraper.h"

#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

#include "guide/element_text.h"
#include "guide/listings_host.h"
#include "text/text.h"

namespace guide {
namespace {

// A next show found below this position is the page head, not a show.
constexpr long MinimumShowPosition = 500;

std::string ClockText(const platform::LocalTime& now) {
    return text::TwoDigits(now.hour) + ":" + text::TwoDigits(now.minute) + ":" + text::TwoDigits(now.second);
}

std::string SourceLine(const std::string& channel, const std::string& dayText,
                       const platform::LocalTime& now) {
    char year[16];
    std::snprintf(year, sizeof year, "%04d", now.year);
    return "[Data fra http://" + std::string(ListingsHost()) + "/tv/ for " + channel + " " + dayText +
           " opdateret d. " + text::TwoDigits(now.day) + "/" + text::TwoDigits(now.month) + "/" + year +
           " kl. " + ClockText(now) + "]\r\n";
}

struct ShowScan {
    std::string block;    // show lines, each with CR LF, not yet normalised
    std::string lastEnd;  // end time of the last line appended
};

// One round per show, from the first "</table>" until a show's start text
// equals the start text of the page's last "<div>". A round depends on its
// start position only, so a position met twice means the scan would repeat
// for ever; it then ends, keeping the lines from before the first round that
// found no "<div>" ahead (the shows of one pass through the page), or every
// line when no round ran out of them. A page that does reach its last start
// keeps every line it appended, as it would without the bound.
ShowScan ScanShows(std::string_view page, const std::string& link) {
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
        scan.lastEnd = nextShow < MinimumShowPosition
                           ? ComputedEndTime(start.text)
                           : text::Cut(page, nextShow, text::Find(page, "<", nextShow) - nextShow);
        position = description.end;
        scan.block += "==" + start.text + "##" + scan.lastEnd + "##" + title.text + "##" + description.text +
                      "##[category]##" + link + "###\r\n";
        if (start.text == lastStart) return scan;
    }
    return onePass ? *onePass : scan;
}

}  // namespace

std::string EffectiveDayOffset(const platform::LocalTime& now, const std::string& dayOffset) {
    return text::Later(ClockText(now), "05:00:00") ? "0" : dayOffset;
}

std::string DayText(std::string_view page) {
    long a = text::Find(page, "&nbsp;&nbsp;", 1) + 12;
    long q = text::Find(page, "d.", a);
    return text::Cut(page, a, q - 1 - a);
}

std::string ComputedEndTime(const std::string& startText) {
    double hours = text::ReadLeadingNumber(text::Cut(startText, 1, 2));
    double minutes = text::ReadLeadingNumber(text::Cut(startText, 4, 2));
    double total = 60 * hours + minutes + 35;
    double wholeHours = std::trunc(total / 60);
    std::string hourText = total < 60 ? "" : text::FormatDecimal(wholeHours);
    std::string minuteText = text::FormatDecimal(total - 60 * wholeHours);
    if (hourText.size() < 2) hourText = "0" + hourText;
    if (minuteText.size() < 2) minuteText = "0" + minuteText;
    return hourText + ":" + minuteText;
}

ScrapedListing ScrapeListingPage(std::string_view page, const std::string& channel,
                                 const std::string& listingId, const std::string& lastDayEnd,
                                 const platform::LocalTime& now) {
    ScrapedListing listing;
    listing.dayText = DayText(page);
    ShowScan scan = ScanShows(page, text::ReplaceEvery("KanalID=" + listingId, " ", ""));
    std::string block = text::ReplaceEvery(scan.block, "####", "##N/A##");
    block = text::ReplaceEvery(block, "#24:", "#00:");
    block = text::ReplaceEvery(block, "#0:", "#00:");
    std::string dayEnd = lastDayEnd == "0" ? scan.lastEnd : lastDayEnd;
    std::string infoLine = text::ReplaceEvery(
        "[Channel Info: Day = \"" + listing.dayText + "\" LastDayEnd = \"" + dayEnd + "\"]", "\"0:", "\"00:");
    listing.guideText = SourceLine(channel, listing.dayText, now) + block + infoLine;
    return listing;
}

}  // namespace guide
