#include "guide/channel_download.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "guide/downloads.h"
#include "guide/listings_host.h"
#include "settings/category_table.h"
#include "tests/guide/guide_test_support.h"

namespace {

using settings::SettingsKey;

class ChannelDownload : public guide_test::LoadedPlugin {
protected:
    // The listing page and category pages by number, each ending `delay`
    // steady milliseconds after its request.
    void ServePaced(int64_t delay, std::map<std::string, std::string> categories) {
        std::string listing = guide_test::FixturePage("listing_basic.html");
        fake::SetHttpResponder([listing, categories](const platform::HttpGet& request) {
            for (const auto& [number, page] : categories)
                if (request.url.find("&Kategori=" + number + "&") != std::string::npos) return page;
            return request.url.find("Kategori") == std::string::npos ? listing : std::string();
        });
        fake::SetHttpDelay([delay](const platform::HttpGet&) { return delay; });
    }
    void EnableAllCategories() {
        fake::RegistrySet(SettingsKey, "AdvancedDownload", "1");
        for (const settings::Category& category : settings::CategoryTable)
            fake::RegistrySet(SettingsKey, std::string(category.name), "1");
    }
    const std::map<std::string, std::string> FilmAndNews = {
        {"13", guide_test::FixturePage("category_film.html")},
        {"26", guide_test::FixturePage("category_no_table.html")}};
};

// A category page may be as large as the page bound: a few at a time are
// under way, in table order, once the listing page has come, and each is
// tagged and dropped as soon as the ones before it have been.
TEST_F(ChannelDownload, CategoryPagesGoThreeAtATimeInTableOrderOnceTheListingPageHasCome) {
    EnableAllCategories();
    ServePaced(400, FilmAndNews);
    uint64_t start = fake::SteadyNow();
    guide::DOWNLOADTVGUIDE("DR1", "0", "0");
    const auto& transfers = fake::Transfers();
    ASSERT_EQ(transfers.size(), 23u);
    EXPECT_EQ(transfers[0].startedAt, start);
    for (size_t i = 1; i < transfers.size(); ++i) {
        SCOPED_TRACE(transfers[i].url);
        const std::string number = std::to_string(settings::CategoryTable[i - 1].number);
        EXPECT_NE(transfers[i].url.find("&Kategori=" + number + "&"), std::string::npos);
        uint64_t round = (i - 1) / 3;  // three under way at once
        EXPECT_EQ(transfers[i].startedAt, start + 400 + 400 * round);
        EXPECT_EQ(transfers[i].endedAt, start + 800 + 400 * round);
    }
    // The listing page, then eight rounds of three (the last of one).
    EXPECT_EQ(fake::SteadyNow() - start, 3600u);
}

TEST_F(ChannelDownload, DownloadsSideBySideShareTheThreeCategoryPagesUnderWay) {
    EnableAllCategories();
    ServePaced(0, FilmAndNews);
    size_t most = 0;
    fake::SetHttpDelay([&most](const platform::HttpGet& request) -> int64_t {
        size_t underWay = 0;
        for (const fake::TransferRecord& transfer : fake::Transfers())
            if (transfer.url.find("&Kategori=") != std::string::npos && transfer.endedAt == 0 &&
                !transfer.aborted)
                ++underWay;
        most = std::max(most, underWay);
        return request.url.find("&Kategori=") != std::string::npos ? 100 : 50;
    });
    guide::ChannelDownload first("DR1", "0", "0"), second("TV2", "0", "0");
    for (;;) {
        bool firstDone = first.Advance();
        bool secondDone = second.Advance();
        if (firstDone && secondDone) break;
        platform::WaitForHttpProgress(platform::HttpPollMilliseconds);
    }
    EXPECT_EQ(most, 3u);
    EXPECT_EQ(fake::Transfers().size(), 46u);
    for (const char* file : {"DR1.txt", "TV2.txt"}) {
        SCOPED_TRACE(file);
        EXPECT_NE(ReadCacheFile(file).find("==23:45##23:50##Titel 3##Beskrivelse 3##Film##"),
                  std::string::npos);
    }
}

TEST_F(ChannelDownload, PagesThatComeTogetherGiveTheFileThatPagesOneAfterAnotherGive) {
    // Nyheder and Film both list 23:45; Film comes first in the table.
    fake::RegistrySet(SettingsKey, "AdvancedDownload", "1");
    fake::RegistrySet(SettingsKey, "Nyheder", "1");
    fake::RegistrySet(SettingsKey, "Film", "1");
    ServePaced(0, FilmAndNews);
    guide::DOWNLOADTVGUIDE("DR1", "0", "0");
    const std::string oneAfterAnother = ReadCacheFile("DR1.txt");
    ASSERT_NE(oneAfterAnother.find("==23:45##23:50##Titel 3##Beskrivelse 3##Film##"), std::string::npos);

    // The pages arrive in the reverse of table order: Nyheder first.
    std::string listing = guide_test::FixturePage("listing_basic.html");
    fake::SetHttpDelay([](const platform::HttpGet& request) -> int64_t {
        if (request.url.find("&Kategori=13&") != std::string::npos) return 900;
        if (request.url.find("&Kategori=26&") != std::string::npos) return 100;
        return 300;
    });
    guide::DOWNLOADTVGUIDE("DR1", "0", "0");
    EXPECT_EQ(ReadCacheFile("DR1.txt"), oneAfterAnother);
}

TEST_F(ChannelDownload, AdvancesOnlyWhenAskedAndNeverWaits) {
    fake::RegistrySet(SettingsKey, "AdvancedDownload", "1");
    fake::RegistrySet(SettingsKey, "Film", "1");
    ServePaced(1000, FilmAndNews);
    guide::ChannelDownload download("DR1", "0", "0");
    uint64_t start = fake::SteadyNow();
    EXPECT_FALSE(download.Advance());
    fake::AdvanceSteadyClock(1000);
    EXPECT_FALSE(download.Advance());  // the listing page is in; Film has started
    EXPECT_EQ(fake::Transfers().size(), 2u);
    EXPECT_FALSE(CacheFileExists("DR1.txt"));
    fake::AdvanceSteadyClock(1000);
    EXPECT_TRUE(download.Advance());
    EXPECT_TRUE(download.Advance());
    EXPECT_EQ(fake::SteadyNow() - start, 2000u);  // nothing in it waited
    EXPECT_NE(ReadCacheFile("DR1.txt").find("##Film##"), std::string::npos);
    EXPECT_FALSE(download.ListingPageEmpty());
}

// The source line carries the moment the pages had all come; the day asked
// for was decided when the download began.
TEST_F(ChannelDownload, TheSourceLineIsDatedWhenThePagesHaveCome) {
    struct Row {
        const char* name;
        platform::LocalTime start;
        const char* dayOffset;
        const char* query;
        const char* dated;
    };
    const Row rows[] = {
        {"a slow page", {2024, 10, 18, 5, 12, 0, 0, 0}, "0", "Dato=0&", "18/10/2024 kl. 12:00:06"},
        {"across midnight", {2024, 10, 31, 4, 23, 59, 58, 0}, "0", "Dato=0&", "01/11/2024 kl. 00:00:04"},
        {"across five in the morning", {2024, 10, 18, 5, 4, 59, 59, 0}, "1", "Dato=1&",
         "18/10/2024 kl. 05:00:05"},
        {"across the new year", {2024, 12, 31, 2, 23, 59, 59, 500}, "0", "Dato=0&", "01/01/2025 kl. 00:00:05"},
    };
    fake::RegistrySet(SettingsKey, "AdvancedDownload", "1");
    fake::RegistrySet(SettingsKey, "Film", "1");
    ServePaced(3000, FilmAndNews);
    fake::WallClockFollowsWaits(true);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fake::ForgetHttpRequests();
        fake::SetNow(row.start);
        guide::DOWNLOADTVGUIDE("DR1", "0", row.dayOffset);
        std::string file = ReadCacheFile("DR1.txt");
        EXPECT_EQ(file.substr(0, file.find("\r\n")),
                  "[Data fra http://" + std::string(guide::ListingsHost()) + "/tv/ for DR1 Fredag opdateret d. " +
                      row.dated + "]");
        ASSERT_FALSE(fake::HttpRequests().empty());
        EXPECT_NE(fake::HttpRequests()[0].url.find(row.query), std::string::npos) << fake::HttpRequests()[0].url;
    }
}

TEST_F(ChannelDownload, AnEmptyListingPageIsTold) {
    fake::SetHttpDelay([](const platform::HttpGet&) { return 10; });
    guide::ChannelDownload download("DR1", "0", "0");
    guide::AwaitDownload(download);
    EXPECT_TRUE(download.ListingPageEmpty());
    EXPECT_NE(ReadCacheFile("DR1.txt").find("==##00:35##N/A####N/A##KanalID=3###"), std::string::npos);
}

TEST_F(ChannelDownload, ATransferThatNeverEndsFailsAtItsDeadline) {
    // The site sends the headers and then a byte now and then, for ever:
    // the client ends it at the deadline, whatever still comes.
    Serve(guide_test::FixturePage("listing_basic.html"));
    fake::SetHttpDelay([](const platform::HttpGet&) { return -1; });
    uint64_t start = fake::SteadyNow();
    guide::KeepDownloadProblems(true);
    guide::ChannelDownload download("DR1", "0", "0");
    guide::AwaitDownload(download);
    guide::KeepDownloadProblems(false);
    EXPECT_EQ(fake::SteadyNow() - start, static_cast<uint64_t>(platform::TransferDeadlineMilliseconds));
    EXPECT_TRUE(download.ListingPageEmpty());
    EXPECT_EQ(download.Problem().failure.kind, platform::HttpFailureKind::DeadlinePassed);
    EXPECT_NE(ReadCacheFile("DR1.txt").find("==##00:35##N/A####N/A##KanalID=3###"), std::string::npos);
}

TEST_F(ChannelDownload, ACategoryPageThatNeverEndsLeavesTheListingToItsDeadline) {
    EnableAllCategories();
    ServePaced(0, FilmAndNews);
    fake::SetHttpDelay([](const platform::HttpGet& request) -> int64_t {
        return request.url.find("&Kategori=13&") != std::string::npos ? -1 : 0;
    });
    uint64_t start = fake::SteadyNow();
    guide::DOWNLOADTVGUIDE("DR1", "0", "0");
    EXPECT_EQ(fake::SteadyNow() - start, static_cast<uint64_t>(platform::TransferDeadlineMilliseconds));
    // The listing is kept; the film page that never came tags nothing.
    std::string file = ReadCacheFile("DR1.txt");
    EXPECT_NE(file.find("==19:30##20:00##Titel 1##Beskrivelse 1##"), std::string::npos) << file;
    EXPECT_EQ(file.find("##Film##"), std::string::npos);
}

TEST_F(ChannelDownload, APageOverTheSizeBoundIsAFailedDownloadAndTold) {
    Serve(std::string(platform::MostPageBytes + 1, 'x'));
    guide::KeepDownloadProblems(true);
    guide::ChannelDownload download("DR1", "0", "0");
    guide::AwaitDownload(download);
    guide::KeepDownloadProblems(false);
    EXPECT_TRUE(download.ListingPageEmpty());
    EXPECT_EQ(download.Problem().failure.kind, platform::HttpFailureKind::PageTooLarge);
    EXPECT_EQ(download.Problem().failure.code, static_cast<long>(platform::MostPageBytes));
    EXPECT_LT(ReadCacheFile("DR1.txt").size(), 1024u);
}

TEST_F(ChannelDownload, TheMetersNextTryStartsOnceADownloadHasMetItsDeadline) {
    // The channel holds one download at a time: while the endless one is
    // under way no other starts; at its deadline it has ended, and the next
    // try of the channel starts a transfer of its own.
    Serve(guide_test::FixturePage("listing_basic.html"));
    fake::SetHttpDelay([](const platform::HttpGet&) { return -1; });
    guide::AbortDownloads();
    uint64_t start = fake::SteadyNow();
    guide::CallWait first;
    EXPECT_FALSE(guide::DownloadWithinWait("DR1", "0", "0", guide::DownloadKind::ListingDay, first));
    EXPECT_TRUE(guide::DownloadUnderWay("DR1"));
    fake::AdvanceSteadyClock(start + platform::TransferDeadlineMilliseconds - 1 - fake::SteadyNow());
    guide::CallWait between;
    guide::FinishArrivedDownloads(between);
    EXPECT_TRUE(guide::DownloadUnderWay("DR1"));
    fake::AdvanceSteadyClock(1);
    guide::FinishArrivedDownloads(between);
    EXPECT_FALSE(guide::DownloadUnderWay("DR1"));
    ASSERT_EQ(fake::Transfers().size(), 1u);
    EXPECT_FALSE(fake::Transfers()[0].aborted);

    fake::SetHttpDelay(nullptr);
    guide::CallWait next;
    EXPECT_TRUE(guide::DownloadWithinWait("DR1", "0", "0", guide::DownloadKind::ListingDay, next));
    EXPECT_EQ(fake::Transfers().size(), 2u);
    EXPECT_NE(ReadCacheFile("DR1.txt").find("Fredag"), std::string::npos);
}

}  // namespace
