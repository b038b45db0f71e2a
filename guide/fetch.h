// Fetching one listing page of the TV-listings site.
#pragma once

#include <optional>
#include <string>

#include "platform/clock.h"

namespace guide {

// The cache-busting number for `now`: day + month + year + R, with R
// pseudo-random in 1 .. round(100 + seconds since midnight).
long long CacheBustingNumber(const platform::LocalTime& now);

// "http://" host "/tv/listning.php?Periode=1&Dato=" day "&KanalID=" id
// ["&Kategori=" number] "&" cacheBuster, joined without escaping.
std::string ListingUrl(const std::string& dayOffset, const std::string& listingId,
                       const std::optional<std::string>& categoryNumber, long long cacheBuster);

// The page text in Windows-1252, or the empty text on any failure. Reads
// the proxy and credential settings afresh.
std::string FetchListingPage(const std::string& dayOffset, const std::string& listingId,
                             const std::optional<std::string>& categoryNumber);

}  // namespace guide
