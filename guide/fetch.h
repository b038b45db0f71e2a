// Fetching one listing page of the TV-listings site.
#pragma once

#include <optional>
#include <string>

#include "platform/clock.h"
#include "platform/http.h"

namespace guide {

// The cache-busting number for `now`: day + month + year + R, with R
// pseudo-random in 1 .. round(100 + seconds since midnight).
long long CacheBustingNumber(const platform::LocalTime& now);

// "http://" host "/tv/listning.php?Periode=1&Dato=" day "&KanalID=" id
// ["&Kategori=" number] "&" cacheBuster, joined without escaping.
std::string ListingUrl(const std::string& dayOffset, const std::string& listingId,
                       const std::optional<std::string>& categoryNumber, long long cacheBuster);

// Starts the fetch of one listing page and returns at once: the URL with a
// cache-busting number of the current time, the proxy and credential
// settings read afresh. The URL asked goes to `url` when given.
platform::HttpTransferPtr StartListingFetch(const std::string& dayOffset, const std::string& listingId,
                                            const std::optional<std::string>& categoryNumber,
                                            std::string* url = nullptr);

// Starts the fetch of the XMLTV guide at `address`, its body written to
// `bodyFile` as it comes, within the bound on a document: the proxy
// settings as for a page, and the credentials only when they are the
// proxy's, for the site's own are not the guide's server's to see.
platform::HttpTransferPtr StartGuideFetch(const std::string& address, const std::string& bodyFile);

// The page of a transfer, waiting for it to end without a limit of its own:
// the transfer's time-outs bound the wait.
std::string AwaitPage(platform::HttpTransfer& transfer);

// Fetches one listing page, blocking: the page text in Windows-1252, or the
// empty text on any failure.
std::string FetchListingPage(const std::string& dayOffset, const std::string& listingId,
                             const std::optional<std::string>& categoryNumber);

}  // namespace guide
