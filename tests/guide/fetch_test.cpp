#include "guide/fetch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "guide/listings_host.h"
#include "platform/fake/fakes.h"
#include "settings/settings_store.h"

namespace {

using settings::HostSettingsKey;
using settings::SettingsKey;

std::string Host() { return std::string(guide::ListingsHost()); }

TEST(ListingUrl, JoinsThePiecesInOrder) {
    EXPECT_EQ(guide::ListingUrl("0", "1", std::nullopt, 2081),
              "http://" + Host() + "/tv/listning.php?Periode=1&Dato=0&KanalID=1&2081");
    EXPECT_EQ(guide::ListingUrl("1", "152", std::string("28"), 77),
              "http://" + Host() + "/tv/listning.php?Periode=1&Dato=1&KanalID=152&Kategori=28&77");
    // No escaping: the listing id goes in as the table holds it.
    EXPECT_EQ(guide::ListingUrl("0", " 1 2", std::nullopt, 5),
              "http://" + Host() + "/tv/listning.php?Periode=1&Dato=0&KanalID= 1 2&5");
}

TEST(ListingUrl, TakesTheListingsHostSettingAndPassesOverOneThatIsNoHost) {
    fake::Reset();
    const std::string buildHost = settings::DefaultOf("ListingsHost");
    fake::RegistrySet(SettingsKey, "ListingsHost", "tv.example.dk:8080");
    EXPECT_EQ(guide::ListingUrl("0", "1", std::nullopt, 9),
              "http://tv.example.dk:8080/tv/listning.php?Periode=1&Dato=0&KanalID=1&9");
    fake::RegistrySet(SettingsKey, "ListingsHost", "evil.example/x?");
    EXPECT_EQ(guide::ListingUrl("0", "1", std::nullopt, 9),
              "http://" + buildHost + "/tv/listning.php?Periode=1&Dato=0&KanalID=1&9");
    EXPECT_EQ(fake::RegistryValue(SettingsKey, "ListingsHost"), "evil.example/x?");  // left as it was
    fake::Reset();
}

// The number is day + month + year + R with R from 1 to N, N being 100 plus
// the seconds since midnight, rounded half to even. Over many draws with a
// small N both ends of the range turn up, and nothing beyond them.
TEST(CacheBustingNumber, DrawsFromOneToTheRoundedSecondsPlusAHundred) {
    struct Row {
        const char* name;
        platform::LocalTime now;
        long long n;
    };
    const Row rows[] = {
        {"midnight", {2024, 10, 22, 2, 0, 0, 0, 0}, 100},
        {"half a second rounds down to even", {2024, 10, 22, 2, 0, 0, 0, 500}, 100},
        {"one and a half rounds up to even", {2024, 10, 22, 2, 0, 0, 1, 500}, 102},
        {"just below a half", {2024, 10, 22, 2, 0, 0, 2, 499}, 102},
        {"just above a half", {2024, 10, 22, 2, 0, 0, 2, 501}, 103},
        {"one minute", {1999, 1, 1, 5, 0, 1, 0, 0}, 160},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        long long base = row.now.day + row.now.month + row.now.year;
        long long lowest = base + row.n + 1, highest = 0;
        for (int i = 0; i < 20000; ++i) {
            long long number = guide::CacheBustingNumber(row.now);
            lowest = std::min(lowest, number);
            highest = std::max(highest, number);
        }
        EXPECT_EQ(lowest, base + 1);
        EXPECT_EQ(highest, base + row.n);
    }
}

TEST(CacheBustingNumber, LateInTheDayStaysInRangeAndIsPlainDigitsInTheUrl) {
    platform::LocalTime now{2024, 10, 22, 2, 23, 59, 59, 999};  // N = 86500
    long long base = 22 + 10 + 2024;
    for (int i = 0; i < 1000; ++i) {
        long long number = guide::CacheBustingNumber(now);
        ASSERT_GE(number, base + 1);
        ASSERT_LE(number, base + 86500);
        std::string url = guide::ListingUrl("0", "1", std::nullopt, number);
        std::string last = url.substr(url.rfind('&') + 1);
        ASSERT_EQ(last.find_first_not_of("0123456789"), std::string::npos) << url;
        ASSERT_EQ(last, std::to_string(number));
    }
}

class Fetch : public ::testing::Test {
protected:
    void SetUp() override {
        fake::Reset();
        fake::SetNow({2024, 10, 22, 2, 0, 0, 0, 0});  // the number is 2056 + R, R up to 100
        fake::SetHttpResponder([](const platform::HttpGet& request) {
            return request.url.find("KanalID=7&") != std::string::npos ? std::string("<html>side 7</html>")
                                                                       : std::string();
        });
    }
};

TEST_F(Fetch, SendsTheUrlAndTheDefaultsAndReturnsTheText) {
    EXPECT_EQ(guide::FetchListingPage("1", "7", std::nullopt), "<html>side 7</html>");
    ASSERT_EQ(fake::HttpRequests().size(), 1u);
    const platform::HttpGet& request = fake::HttpRequests()[0];
    std::string prefix = "http://" + Host() + "/tv/listning.php?Periode=1&Dato=1&KanalID=7&";
    ASSERT_EQ(request.url.substr(0, prefix.size()), prefix);
    long long number = std::stoll(request.url.substr(prefix.size()));
    EXPECT_GE(number, 2057);
    EXPECT_LE(number, 2156);
    EXPECT_EQ(request.proxySetting, "0");
    EXPECT_EQ(request.credentialsFlags, "1");
    EXPECT_EQ(request.user, "");
    EXPECT_EQ(request.password, "");
    // The defaults are written back; the host's values are never written.
    EXPECT_EQ(fake::RegistryValue(SettingsKey, "ProxySetting"), "0");
    EXPECT_EQ(fake::RegistryValue(SettingsKey, "ProxyCredentials"), "1");
    EXPECT_FALSE(fake::RegistryHas(HostSettingsKey, "ProxyUsername"));
    EXPECT_FALSE(fake::RegistryHas(HostSettingsKey, "ProxyPassword"));
}

TEST_F(Fetch, TakesTheCredentialsFromTheHostsKeyAndReadsTheSettingsAtEveryFetch) {
    fake::RegistrySet(SettingsKey, "ProxySetting", "1");
    fake::RegistrySet(SettingsKey, "ProxyCredentials", "0");
    fake::RegistrySet(HostSettingsKey, "ProxyUsername", "bruger");
    fake::RegistrySet(HostSettingsKey, "ProxyPassword", "hemmelig");
    // The plug-in's own key does not count for the host's values.
    fake::RegistrySet(SettingsKey, "ProxyUsername", "forkert");
    guide::FetchListingPage("0", "7", std::string("13"));
    fake::RegistrySet(SettingsKey, "ProxySetting", "2");
    guide::FetchListingPage("0", "7", std::nullopt);

    ASSERT_EQ(fake::HttpRequests().size(), 2u);
    const platform::HttpGet& first = fake::HttpRequests()[0];
    EXPECT_NE(first.url.find("&KanalID=7&Kategori=13&"), std::string::npos) << first.url;
    EXPECT_EQ(first.proxySetting, "1");
    EXPECT_EQ(first.credentialsFlags, "0");
    EXPECT_EQ(first.user, "bruger");
    EXPECT_EQ(first.password, "hemmelig");
    EXPECT_EQ(fake::HttpRequests()[1].proxySetting, "2");
    EXPECT_EQ(fake::HttpRequests()[1].url.find("Kategori"), std::string::npos);
}

TEST_F(Fetch, AFailedRequestGivesTheEmptyText) {
    EXPECT_EQ(guide::FetchListingPage("0", "8", std::nullopt), "");
    EXPECT_EQ(fake::HttpRequests().size(), 1u);
}

}  // namespace
