#include "guide/fetch.h"

#include <chrono>
#include <random>
#include <string>

#include "guide/listings_host.h"
#include "platform/http.h"
#include "settings/settings_store.h"
#include "text/text.h"

namespace guide {
namespace {

// Seeded once, at the first request; nothing reads the number back, it only
// has to make each URL differ from the ones before.
std::mt19937& Generator() {
    static std::mt19937 generator(
        static_cast<std::mt19937::result_type>(std::chrono::steady_clock::now().time_since_epoch().count()));
    return generator;
}

}  // namespace

long long CacheBustingNumber(const platform::LocalTime& now) {
    double secondsSinceMidnight =
        now.hour * 3600.0 + now.minute * 60.0 + now.second + now.millisecond / 1000.0;
    int n = text::RoundHalfEven(100.0 + secondsSinceMidnight);
    std::uniform_int_distribution<int> draw(1, n);
    return static_cast<long long>(now.day) + now.month + now.year + draw(Generator());
}

std::string ListingUrl(const std::string& dayOffset, const std::string& listingId,
                       const std::optional<std::string>& categoryNumber, long long cacheBuster) {
    std::string url = "http://" + std::string(ListingsHost()) +
                      "/tv/listning.php?Periode=1&Dato=" + dayOffset + "&KanalID=" + listingId;
    if (categoryNumber) url += "&Kategori=" + *categoryNumber;
    return url + "&" + std::to_string(cacheBuster);
}

platform::HttpTransferPtr StartListingFetch(const std::string& dayOffset, const std::string& listingId,
                                            const std::optional<std::string>& categoryNumber) {
    // Read at every fetch, so a changed proxy setting applies to the next one.
    platform::HttpGet request;
    request.proxySetting = settings::GetSetting("ProxySetting");
    request.credentialsFlags = settings::GetSetting("ProxyCredentials");
    request.user = settings::GetHostSetting("ProxyUsername");
    request.password = settings::GetHostSetting("ProxyPassword");
    request.url = ListingUrl(dayOffset, listingId, categoryNumber, CacheBustingNumber(platform::Now()));
    return platform::StartHttpGet(request);
}

std::string AwaitPage(platform::HttpTransfer& transfer) {
    constexpr int PollMilliseconds = 10;
    while (!platform::HttpTransferEnded(transfer)) platform::WaitForHttpProgress(PollMilliseconds);
    return platform::HttpTransferText(transfer);
}

std::string FetchListingPage(const std::string& dayOffset, const std::string& listingId,
                             const std::optional<std::string>& categoryNumber) {
    return AwaitPage(*StartListingFetch(dayOffset, listingId, categoryNumber));
}

}  // namespace guide
