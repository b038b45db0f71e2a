// The listing scraper's first version against what a download wrote.
#pragma once

#include <string>
#include <string_view>

#include "platform/clock.h"

namespace fuzz {

// True when `file` is what a download without categories writes from
// `page` by the scraper's first, step-by-step version: its guide text for
// the channel "FUZZ", listing id `listingId`, last-day end "0" at `now`,
// the placeholders read "N/A", and CR LF.
bool WrittenAsTheReferenceScrapes(std::string_view page, const std::string& listingId,
                                  const platform::LocalTime& now, const std::string& file);

// True when `dayText` and `guideText` are what the scraper's first version
// cuts from `page` for the channel "FUZZ" with these values.
bool ScrapedAsTheReferenceScrapes(std::string_view page, const std::string& listingId,
                                  const std::string& lastDayEnd, const platform::LocalTime& now,
                                  const std::string& dayText, const std::string& guideText);

}  // namespace fuzz
