// The listing scraper's first version, run beside the product's download in
// the listing target. Scaffolding: in the fuzzing build it takes no
// coverage, as the target's own sources do not.
#include "tests/fuzz/listing_reference_check.h"

#include "tests/guide/listing_scraper_reference.h"
#include "text/text.h"

namespace fuzz {

bool WrittenAsTheReferenceScrapes(std::string_view page, const std::string& listingId,
                                  const platform::LocalTime& now, const std::string& file) {
    std::string guideText = reference::ScrapeListingPage(page, "FUZZ", listingId, "0", now).guideText;
    return file == text::ReplaceEvery(guideText, "[category]", "N/A") + "\r\n";
}

bool ScrapedAsTheReferenceScrapes(std::string_view page, const std::string& listingId,
                                  const std::string& lastDayEnd, const platform::LocalTime& now,
                                  const std::string& dayText, const std::string& guideText) {
    guide::ScrapedListing expected = reference::ScrapeListingPage(page, "FUZZ", listingId, lastDayEnd, now);
    return expected.dayText == dayText && expected.guideText == guideText;
}

}  // namespace fuzz
