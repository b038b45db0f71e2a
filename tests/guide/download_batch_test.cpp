#include "guide/download_batch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "guide/cache_file.h"
#include "tests/guide/guide_test_support.h"

namespace {

class DownloadBatch : public guide_test::LoadedPlugin {
protected:
    // listing_basic.html (four shows) for every channel but DR2 (listing id
    // 4), whose page comes empty; each page takes 100 ms. `most` is how many
    // transfers were under way at once at the most.
    void SetUp() override {
        LoadedPlugin::SetUp();
        std::string page = guide_test::FixturePage("listing_basic.html");
        fake::SetHttpResponder([page](const platform::HttpGet& request) {
            return request.url.find("KanalID=4&") == std::string::npos ? page : std::string();
        });
        fake::SetHttpDelay([this](const platform::HttpGet&) {
            most_ = std::max(most_, fake::TransfersUnderWay());
            return 100;
        });
    }

    static std::vector<guide::PlannedDownload> FourChannels() {
        std::vector<guide::PlannedDownload> downloads;
        for (const char* channel : {"DR1", "DR2", "TV2", "TV3"})
            downloads.push_back({channel, "0", std::nullopt});
        return downloads;
    }

    int most_ = 0;
};

TEST_F(DownloadBatch, RunsAtMostTheNumberAskedForAtATime) {
    struct Row {
        const char* name;
        size_t together;
        int most;
    };
    const Row rows[] = {
        {"one after another", 1, 1},
        {"a few together", 3, 3},
        {"more allowed than there are", 6, 4},
        {"none allowed is one", 0, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        most_ = 0;
        fake::ForgetHttpRequests();
        std::vector<guide::PlannedDownload> downloads = FourChannels();
        guide::RunDownloads(downloads, row.together);
        EXPECT_EQ(most_, row.most);
        EXPECT_EQ(fake::HttpRequests().size(), 4u);
        EXPECT_EQ(fake::TransfersUnderWay(), 0);
    }
}

TEST_F(DownloadBatch, EachDownloadTellsWhatItGot) {
    std::vector<guide::PlannedDownload> downloads = FourChannels();
    guide::RunDownloads(downloads);
    for (const guide::PlannedDownload& download : downloads) {
        SCOPED_TRACE(download.channel);
        bool empty = download.channel == "DR2";
        EXPECT_EQ(download.listingPageEmpty, empty);
        EXPECT_EQ(download.problem.Any(), empty);
        EXPECT_EQ(download.problem.empty, empty);
        EXPECT_EQ(download.shows, empty ? 0 : 4);
        EXPECT_EQ(download.dayText.empty(), empty);
        EXPECT_FALSE(download.writeError);
        // Measured on the steady clock: the page's 100 ms and a poll or two.
        EXPECT_GE(download.milliseconds, 100u);
        EXPECT_LT(download.milliseconds, 100u + 3 * platform::HttpPollMilliseconds);
        EXPECT_TRUE(CacheFileExists(download.channel + ".txt"));
    }
}

TEST_F(DownloadBatch, ALaterDayGoesIntoItsOwnFile) {
    std::vector<guide::PlannedDownload> downloads;
    downloads.push_back({"DR1", "2", guide::DayFile{folder_ + "/", "DR1.2.txt"}});
    guide::RunDownloads(downloads);
    ASSERT_EQ(fake::HttpRequests().size(), 1u);
    EXPECT_NE(fake::HttpRequests()[0].url.find("Dato=2&KanalID=3&"), std::string::npos)
        << fake::HttpRequests()[0].url;
    EXPECT_EQ(downloads[0].shows, 4);
    EXPECT_FALSE(CacheFileExists("DR1.txt"));
    std::string written = guide_test::ReadBytes(folder_ + "/DR1.2.txt");
    EXPECT_NE(written.find(downloads[0].dayText), std::string::npos);
}

}  // namespace
