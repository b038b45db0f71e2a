#include "guide/fetch.h"

#include <chrono>
#include <random>
#include <string>
#include <utility>

#include "guide/listings_host.h"
#include "guide/xmltv/document_bytes.h"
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
    std::string url;
    url.reserve(96 + dayOffset.size() + listingId.size());
    url.append("http://").append(ListingsHost()).append("/tv/listning.php?Periode=1&Dato=").append(dayOffset);
    url.append("&KanalID=").append(listingId);
    if (categoryNumber) url.append("&Kategori=").append(*categoryNumber);
    return url.append("&").append(std::to_string(cacheBuster));
}

namespace {

// A GET with the proxy and credential settings read afresh, so that a
// changed setting applies to the next fetch.
platform::HttpGet SetUpGet(std::string url) {
    static const std::string proxySetting = "ProxySetting", proxyCredentials = "ProxyCredentials",
                             proxyUsername = "ProxyUsername", proxyPassword = "ProxyPassword";
    platform::HttpGet request;
    request.proxySetting = settings::GetSetting(proxySetting);
    request.credentialsFlags = settings::GetSetting(proxyCredentials);
    request.user = settings::GetHostSetting(proxyUsername);
    request.password = settings::GetHostSetting(proxyPassword);
    request.url = std::move(url);
    return request;
}

// Credentials for the proxy ("1") only.
constexpr const char* ProxyCredentialsOnly = "1";

}  // namespace

platform::HttpTransferPtr StartListingFetch(const std::string& dayOffset, const std::string& listingId,
                                            const std::optional<std::string>& categoryNumber,
                                            std::string* url) {
    platform::HttpGet request =
        SetUpGet(ListingUrl(dayOffset, listingId, categoryNumber, CacheBustingNumber(platform::Now())));
    if (url != nullptr) *url = request.url;
    return platform::StartHttpGet(request);
}

platform::HttpTransferPtr StartGuideFetch(const std::string& address, const std::string& bodyFile) {
    platform::HttpGet request = SetUpGet(address);
    if (request.credentialsFlags != ProxyCredentialsOnly) {
        request.user.clear();
        request.password.clear();
    }
    request.mostBodyBytes = static_cast<size_t>(xmltv::MostDocumentBytes);
    request.bodyFile = bodyFile;
    return platform::StartHttpGet(request);
}

std::string AwaitPage(platform::HttpTransfer& transfer) {
    while (!platform::HttpTransferEnded(transfer)) platform::WaitForHttpProgress(platform::HttpPollMilliseconds);
    return platform::HttpTransferText(transfer);
}

std::string FetchListingPage(const std::string& dayOffset, const std::string& listingId,
                             const std::optional<std::string>& categoryNumber) {
    return AwaitPage(*StartListingFetch(dayOffset, listingId, categoryNumber));
}

}  // namespace guide
