// Downloading and loading the guide as the host triggers it: sendora-host.exe
// in a fresh host folder calls the DLL's DOWNLOADTVGUIDE and CACHETVGUIDE
// against the sample listings site, with the real registry, request object
// and files. The site says what each page should give (ExpectedGuide); the
// request log shows what reached it.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "tests/windows/support/day_turns.h"
#include "tests/windows/support/host_folder.h"
#include "tests/windows/support/listings_site.h"
#include "tests/windows/support/registry_access.h"

namespace {

using namespace wintest;

// The file split after its first line (the source line, with its CR LF).
std::pair<std::string, std::string> SplitSourceLine(const std::string& file) {
    size_t end = file.find("\r\n");
    if (end == std::string::npos) return {file, ""};
    return {file.substr(0, end + 2), file.substr(end + 2)};
}

// The Day value of a channel info line.
std::string DayText(const std::string& guide) {
    const std::string key = "[Channel Info: Day = \"";
    size_t start = guide.find(key);
    if (start == std::string::npos) return {};
    start += key.size();
    return guide.substr(start, guide.find('"', start) - start);
}

std::string Today() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    char date[16];
    wsprintfA(date, "%02d/%02d/%04d", now.wDay, now.wMonth, now.wYear);
    return date;
}

// Checks a source line: this site, the channel and day text, then the local
// date of today and a time of day.
void ExpectSourceLine(const std::string& line, const std::string& channel, const std::string& dayText) {
    std::string prefix =
        "[Data fra http://" + SiteAddress() + "/tv/ for " + channel + " " + dayText + " opdateret d. ";
    ASSERT_EQ(line.substr(0, prefix.size()), prefix);
    std::smatch tail;
    std::string rest = line.substr(prefix.size());
    ASSERT_TRUE(std::regex_match(
        rest, tail, std::regex(R"((\d\d/\d\d/\d{4}) kl\. ([01]\d|2[0-3]):[0-5]\d:[0-5]\d\]\r\n)")))
        << rest;
    EXPECT_EQ(tail[1].str(), Today());
}

// "/tv/listning.php?Periode=1&Dato=D&KanalID=ID[&Kategori=N]&" and digits.
void ExpectListingTarget(const SiteRequest& request, const std::string& dayOffset,
                         const std::string& listingId, const std::string& categoryNumber = "") {
    EXPECT_EQ(request.method, "GET");
    std::string prefix = "/tv/listning.php?Periode=1&Dato=" + dayOffset + "&KanalID=" + listingId +
                         (categoryNumber.empty() ? "" : "&Kategori=" + categoryNumber) + "&";
    ASSERT_EQ(request.target.substr(0, prefix.size()), prefix) << request.target;
    EXPECT_TRUE(std::regex_match(request.target.substr(prefix.size()), std::regex("[0-9]+")))
        << request.target;
}

class Guide : public ::testing::Test {
protected:
    void SetUp() override {
        ClearRegistry();
        StayClearOfDayTurns();
    }

    std::string CacheFile(const std::string& channel) const {
        return folder_.Read("Sendora\\" + channel + ".txt");
    }

    // A download of today's listing, as the cache refresh starts it.
    void Download(HostProcess& host, const std::string& channel, const std::string& lastDayEnd = "0") {
        EXPECT_EQ(host.Call({"DOWNLOADTVGUIDE", channel, lastDayEnd, "0"}), "0");
    }

    HostFolder folder_;
};

TEST_F(Guide, DownloadWritesTheCacheFileOfTheDaysPage) {
    RequestLog log;
    HostProcess host(folder_);
    Download(host, "TV2");

    auto requests = log.ListingRequestsSince();
    ASSERT_EQ(requests.size(), 1u);
    ExpectListingTarget(requests[0], "0", "1");
    EXPECT_FALSE(requests[0].hasUser);  // credentials go to a proxy by default

    std::string expected = ExpectedGuide("1", "0");
    auto [source, rest] = SplitSourceLine(CacheFile("TV2"));
    ExpectSourceLine(source, "TV2", DayText(expected));
    EXPECT_EQ(rest, expected);
}

TEST_F(Guide, EnabledCategoriesAreFetchedInTableOrderAndLabelTheirShows) {
    // Every day of the site has "Serier" and "Børn" shows and no "Lotteri"
    // show, so both a labelled page and a page without shows come by.
    ASSERT_NE(ExpectedPage("1", "0", "51").find("Der blev ikke fundet nogen udsendelser."),
              std::string::npos);
    struct Row {
        const char* name;
        const char* advancedDownload;
        std::vector<std::string> categoryNumbers;  // expected requests, in order
    };
    const Row rows[] = {
        {"advanced download on", "1", {"1", "13", "40", "2", "51", "63", "26", "28", "31", "3", "42", "44"}},
        {"advanced download off", "0", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ClearRegistry();
        WriteText(SettingsKey, "AdvancedDownload", row.advancedDownload);
        for (const char* on : {"Børn", "Film", "IT", "Kultur", "Lotteri", "Musik", "Nyheder", "Serier",
                               "Sport", "Underholdning", "Ungdom", "Økonomi"})
            WriteText(SettingsKey, on, "1");
        WriteText(SettingsKey, "Alment", "0");
        WriteText(SettingsKey, "Debat", "ja");  // only "1" switches a category on
        HostFolder folder;
        RequestLog log;
        {
            HostProcess host(folder);
            EXPECT_EQ(host.Call({"DOWNLOADTVGUIDE", "TV2", "0", "0"}), "0");
        }

        // The category pages are requested a few at a time, once the
        // listing page has come, so they may reach the site in any order
        // within a few; their labels are applied in table order all the
        // same (the expected guide).
        auto requests = log.ListingRequestsSince();
        ASSERT_EQ(requests.size(), 1 + row.categoryNumbers.size());
        ExpectListingTarget(requests[0], "0", "1");
        std::vector<std::string> requested;
        for (size_t i = 1; i < requests.size(); ++i) {
            std::string target = requests[i].target;
            size_t number = target.find("&Kategori=") + 10;
            requested.push_back(target.substr(number, target.find('&', number) - number));
            ExpectListingTarget(requests[i], "0", "1", requested.back());
        }
        std::vector<std::string> expectedNumbers = row.categoryNumbers;
        std::sort(requested.begin(), requested.end());
        std::sort(expectedNumbers.begin(), expectedNumbers.end());
        EXPECT_EQ(requested, expectedNumbers);

        std::string expected = ExpectedGuide("1", "0", row.categoryNumbers);
        auto [source, rest] = SplitSourceLine(folder.Read("Sendora\\TV2.txt"));
        ExpectSourceLine(source, "TV2", DayText(expected));
        EXPECT_EQ(rest, expected);
        bool labelled = !row.categoryNumbers.empty();
        EXPECT_EQ(rest.find("##Serie##") != std::string::npos, labelled);  // "Serier" shows read "Serie"
        EXPECT_EQ(rest.find("##Børn##") != std::string::npos, labelled);
        EXPECT_EQ(rest.find("[category]"), std::string::npos);
    }
}

TEST_F(Guide, CategoryPagesOfASlowSiteGoThreeAtATimeInTableOrderAndGiveTheSameFile) {
    // Every page of this channel comes 0.4 s after its request.
    AddProgramId("TEMPO", fault_id::Paced);
    WriteText(SettingsKey, "AdvancedDownload", "1");
    EnableAllCategories();
    RequestLog log;
    {
        HostProcess host(folder_);
        EXPECT_EQ(host.Call({"DOWNLOADTVGUIDE", "TEMPO", "0", "0"}), "0");
    }
    const std::vector<std::string> numbers = {"5",  "1",  "55", "38", "50", "61", "13", "59", "40", "2",  "51",
                                              "46", "63", "26", "48", "53", "28", "31", "3",  "57", "42", "44"};
    auto [source, rest] = SplitSourceLine(CacheFile("TEMPO"));
    EXPECT_EQ(rest, ExpectedGuide(fault_id::Paced, "0", numbers));

    std::vector<SiteTiming> timings;
    for (const SiteTiming& timing : log.TimingsSince())
        if (timing.target.rfind("/tv/listning.php", 0) == 0) timings.push_back(timing);
    ASSERT_EQ(timings.size(), 23u);
    double listingAnswered = 0;
    std::vector<SiteTiming> categories;
    for (const SiteTiming& timing : timings) {
        if (timing.target.find("&Kategori=") == std::string::npos)
            listingAnswered = timing.answered;
        else
            categories.push_back(timing);
    }
    std::sort(categories.begin(), categories.end(),
              [](const SiteTiming& a, const SiteTiming& b) { return a.arrived < b.arrived; });
    // Each category page was asked for after the listing page had come, in
    // table order but for those asked together, and never more than three
    // were under way at the site.
    size_t mostTogether = 0;
    for (size_t i = 0; i < categories.size(); ++i) {
        SCOPED_TRACE(categories[i].target);
        EXPECT_GE(categories[i].arrived, listingAnswered);
        // Pages asked for at the same moment may reach the site in either
        // order: each within the three of its place in the table.
        size_t number = categories[i].target.find("&Kategori=") + 10;
        std::string asked = categories[i].target.substr(number, categories[i].target.find('&', number) - number);
        size_t place = static_cast<size_t>(std::find(numbers.begin(), numbers.end(), asked) - numbers.begin());
        EXPECT_LT(place < i ? i - place : place - i, 3u);
        size_t together = 0;
        for (const SiteTiming& other : categories)
            if (other.arrived <= categories[i].arrived && categories[i].arrived < other.answered) ++together;
        mostTogether = std::max(mostTogether, together);
    }
    EXPECT_EQ(mostTogether, 3u);
    std::printf(
        "22 category pages at 0.4 s each, three at a time: the last answered %.2f s after the listing "
        "page came\n",
        categories.back().answered - listingAnswered);
}

// Local date and time as a count of seconds, for comparing moments.
double Seconds(const SYSTEMTIME& time) {
    FILETIME file;
    SystemTimeToFileTime(&time, &file);
    return ((static_cast<unsigned long long>(file.dwHighDateTime) << 32) | file.dwLowDateTime) / 1e7;
}

TEST_F(Guide, TheSourceLineCarriesTheTimeThePageCame) {
    // The slow page starts 2 s after the request and then comes in 8 pieces
    // 0.5 s apart: it is whole no earlier than 5.5 s after it was asked for.
    AddProgramId("LANGSOM", fault_id::Slow);
    HostProcess host(folder_);
    SYSTEMTIME before, after;
    GetLocalTime(&before);
    EXPECT_EQ(host.Call({"DOWNLOADTVGUIDE", "LANGSOM", "0", "0"}), "0");
    GetLocalTime(&after);
    std::string source = SplitSourceLine(CacheFile("LANGSOM")).first;
    std::smatch at;
    ASSERT_TRUE(
        std::regex_search(source, at, std::regex(R"((\d\d)/(\d\d)/(\d{4}) kl\. (\d\d):(\d\d):(\d\d)\])")))
        << source;
    SYSTEMTIME dated = {};
    dated.wDay = static_cast<WORD>(std::stoi(at[1]));
    dated.wMonth = static_cast<WORD>(std::stoi(at[2]));
    dated.wYear = static_cast<WORD>(std::stoi(at[3]));
    dated.wHour = static_cast<WORD>(std::stoi(at[4]));
    dated.wMinute = static_cast<WORD>(std::stoi(at[5]));
    dated.wSecond = static_cast<WORD>(std::stoi(at[6]));
    before.wMilliseconds = 0;  // the source line has whole seconds
    EXPECT_GE(Seconds(dated), Seconds(before) + 5) << source;
    EXPECT_LE(Seconds(dated), Seconds(after)) << source;
}

TEST_F(Guide, AFailedFetchWritesTheFileOfNoShow) {
    struct Row {
        const char* name;
        const char* siteMode;  // per run, or empty
        const char* channel;
        const char* listingId;
        const char* lastDayEnd;
        const char* expectedLastDayEnd;
        size_t requestsReaching;
    };
    const Row rows[] = {
        {"site down", "down", "DR1", "3", "0", "00:35", 0},
        {"site down, last-day end carried over", "down", "DR1", "3", "24:20", "24:20", 0},
        {"empty body", "", "TOMSIDE", fault_id::EmptyBody, "0", "00:35", 1},
        {"server that never answers", "", "STILLESIDE", fault_id::NeverAnswers, "0", "00:35", 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        AddProgramId(row.channel, row.listingId);
        HostProcess host(folder_);
        RequestLog log;
        {
            std::unique_ptr<SiteMode> mode;
            if (*row.siteMode) mode = std::make_unique<SiteMode>(row.siteMode);
            Download(host, row.channel, row.lastDayEnd);
        }
        EXPECT_EQ(log.ListingRequestsSince().size(), row.requestsReaching);

        auto [source, rest] = SplitSourceLine(CacheFile(row.channel));
        ExpectSourceLine(source, row.channel, "");  // the channel, then two blanks
        EXPECT_EQ(rest, std::string("==##00:35##N/A####N/A##KanalID=") + row.listingId + "###\r\n" +
                            "[Channel Info: Day = \"\" LastDayEnd = \"" + row.expectedLastDayEnd + "\"]\r\n");
    }
}

// ListingsHost names the site of every request, the source line and the
// links; the registry keeps the value as it was written, and a first load
// adds no value of the source settings.
TEST_F(Guide, TheListingsHostSettingNamesTheSiteOfTheRequestsTheSourceLineAndTheLinks) {
    {
        HostProcess host(folder_);
        EXPECT_EQ(host.Call({"init"}), "Program Oversigt|Ikon|ToolTip");
    }
    for (const char* name : {"ListingsHost", "ListingsSource", "XmltvChannels", "Languages", "Zone"})
        EXPECT_FALSE(ReadValue(SettingsKey, name)) << name;

    // A port nothing listens on: the site sees no request.
    const std::string elsewhere = "127.0.0.1:1";
    WriteText(SettingsKey, "ListingsHost", elsewhere);
    RequestLog log;
    HostProcess host(folder_);
    Download(host, "DR1");
    EXPECT_TRUE(log.Since().empty());
    std::string file = CacheFile("DR1");
    EXPECT_EQ(file.rfind("[Data fra http://" + elsewhere + "/tv/ for DR1 ", 0), 0u) << file;
    EXPECT_EQ(host.Call({"Ikon", "1", "DR1", "rund"}),
              folder_.Path() + "Skins\\TvIkoner\\Round\\DR1.png%lhttp://" + elsewhere + "/tv/?Periode=2&KanalID=3");
    EXPECT_EQ(ReadValue(SettingsKey, "ListingsHost")->data, elsewhere);

    // Back to the site under a value that is no host name: the build's host.
    WriteText(SettingsKey, "ListingsHost", SiteAddress() + "/x?");
    Download(host, "TV2");
    ASSERT_EQ(log.ListingRequestsSince().size(), 1u);
    ExpectListingTarget(log.ListingRequestsSince()[0], "0", "1");
    ExpectSourceLine(SplitSourceLine(CacheFile("TV2")).first, "TV2", DayText(ExpectedGuide("1", "0")));
}

TEST_F(Guide, AnErrorPageIsScrapedLikeAnyPage) {
    AddProgramId("FEJLSIDE", fault_id::NotFound);
    HostProcess host(folder_);
    Download(host, "FEJLSIDE");

    // The 404 page has none of the markers: the day text runs from its
    // twelfth character to its end, and its one show line is cut from the top.
    std::string page = ExpectedPage(fault_id::NotFound, "0");
    ASSERT_EQ(page.find("&nbsp;&nbsp;"), std::string::npos);
    ASSERT_EQ(page.find("d."), std::string::npos);
    ASSERT_EQ(page.find("<div>"), std::string::npos);
    std::string dayText = page.substr(11);
    ASSERT_NE(dayText.find("<title>404 Not Found</title>"), std::string::npos);

    auto [source, rest] = SplitSourceLine(CacheFile("FEJLSIDE"));
    ExpectSourceLine(source, "FEJLSIDE", dayText);
    EXPECT_EQ(rest, "==##00:35##N/A####N/A##KanalID=904###\r\n[Channel Info: Day = \"" + dayText +
                        "\" LastDayEnd = \"00:35\"]\r\n");
}

TEST_F(Guide, CharactersOutsideWindows1252ArriveAsQuestionMarks) {
    AddProgramId("UTFSIDE", fault_id::OutsideCp1252);
    HostProcess host(folder_);
    Download(host, "UTFSIDE");

    std::string expected = ExpectedGuide(fault_id::OutsideCp1252, "0");
    auto [source, rest] = SplitSourceLine(CacheFile("UTFSIDE"));
    ExpectSourceLine(source, "UTFSIDE", DayText(expected));
    EXPECT_EQ(rest, expected);
    EXPECT_NE(rest.find("##?ód? &amp; Kraków##"), std::string::npos);
    EXPECT_NE(rest.find("##Gr?dina##"), std::string::npos);
}

TEST_F(Guide, CacheTvGuideDownloadsOnlyAMissingFileAndLoadsIt) {
    const std::string handMade =
        "[Data fra hånden]\r\n"
        "==00:00##23:59##Håndlavet##Hele dagen##Film##KanalID=1###\r\n"
        "[Channel Info: Day = \"Fredag\" LastDayEnd = \"23:59\"]\r\n";
    CreateDirectoryA((folder_.Path() + "Sendora").c_str(), nullptr);
    folder_.Write("Sendora\\TV2.txt", handMade);
    HostProcess host(folder_);

    RequestLog log;
    EXPECT_EQ(host.Call({"CACHETVGUIDE", "TV2"}), "0");
    EXPECT_TRUE(log.ListingRequestsSince().empty());
    EXPECT_EQ(CacheFile("TV2"), handMade);
    EXPECT_EQ(host.Call({"ToolTip", "1", "TV2"}), "00:00 Håndlavet (Film)");  // the loaded file

    DeleteFileA((folder_.Path() + "Sendora\\TV2.txt").c_str());
    EXPECT_EQ(host.Call({"CACHETVGUIDE", "TV2"}), "0");
    auto requests = log.ListingRequestsSince();
    ASSERT_EQ(requests.size(), 1u);
    ExpectListingTarget(requests[0], "0", "1");
    std::string expected = ExpectedGuide("1", "0");
    EXPECT_EQ(SplitSourceLine(CacheFile("TV2")).second, expected);

    EXPECT_EQ(host.Call({"CACHETVGUIDE", "TV2"}), "0");
    EXPECT_EQ(log.ListingRequestsSince().size(), 1u);

    // A new meter instance lists the downloaded day, which ends with the
    // 04:25 show (no category: "(N/A)" is dropped, its blank stays).
    size_t last = expected.rfind("==04:25##05:00##");
    ASSERT_NE(last, std::string::npos);
    size_t titleStart = last + 16;
    std::string lastTitle = expected.substr(titleStart, expected.find("##", titleStart) - titleStart);
    std::string list = host.Call({"ToolTip", "2", "TV2"});
    std::string lastEntry = "04:25 " + lastTitle + " ";
    ASSERT_GE(list.size(), lastEntry.size());
    EXPECT_EQ(list.substr(list.size() - lastEntry.size()), lastEntry);
}

TEST_F(Guide, BasicAuthenticationUsesTheHostsCredentialsForTheServerOnly) {
    struct Row {
        const char* name;
        const char* credentialsSetting;  // empty: not stored, the default "1"
        const char* password;
        bool userReachesServer;
        bool admitted;
    };
    const Row rows[] = {
        {"credentials for the server", "0", SitePassword, true, true},
        {"credentials for the server, wrong password", "0", "forkert", true, false},
        {"credentials for the proxy (default)", "", SitePassword, false, false},
        {"credentials for the proxy", "1", SitePassword, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ClearRegistry();
        WriteText(HostKey, "ProxyUsername", SiteUser);
        WriteText(HostKey, "ProxyPassword", row.password);
        if (*row.credentialsSetting) WriteText(SettingsKey, "ProxyCredentials", row.credentialsSetting);
        WriteText(SettingsKey, "Log", "2");
        AddProgramId("LUKKET", fault_id::NeedsLogin);
        HostFolder folder;
        RequestLog log;
        {
            HostProcess host(folder);
            EXPECT_EQ(host.Call({"DOWNLOADTVGUIDE", "LUKKET", "0", "0"}), "0");
        }

        auto requests = log.ListingRequestsSince();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].hasUser, row.userReachesServer);
        if (row.userReachesServer) {
            EXPECT_EQ(requests[0].user, SiteUser);
        }

        std::string rest = SplitSourceLine(folder.Read("Sendora\\LUKKET.txt")).second;
        if (row.admitted) {
            EXPECT_EQ(rest, ExpectedGuide(fault_id::NeedsLogin, "0"));
        } else {
            EXPECT_NE(rest.find("401 Unauthorized"), std::string::npos) << rest;
            EXPECT_EQ(rest.find("==05:00##"), std::string::npos);
        }
        // The password is handed to the request object only.
        EXPECT_EQ(folder.Read("Sendora.log").find("hemmelig"), std::string::npos);
        EXPECT_EQ(ReadValue(HostKey, "ProxyPassword")->data, row.password);  // never rewritten
    }
}

}  // namespace
