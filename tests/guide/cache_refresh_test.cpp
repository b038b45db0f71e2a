#include "guide/cache_refresh.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "guide/guide_text_table.h"
#include "meters/instance_cache.h"
#include "settings/settings_store.h"
#include "tests/guide/guide_test_support.h"

namespace {

class CacheRefresh : public guide_test::LoadedPlugin {
protected:
    void WriteCacheFile(const std::string& fileName, const std::string& contents) {
        std::filesystem::create_directories(folder_ + "/Sendora");
        std::ofstream(CacheFile(fileName), std::ios::binary) << contents;
    }
};

TEST_F(CacheRefresh, AMissingFileIsDownloadedForTodayAndLoaded) {
    Serve(guide_test::FixturePage("listing_basic.html"));
    guide::CACHETVGUIDE("DR1");
    ASSERT_EQ(fake::HttpRequests().size(), 1u);
    EXPECT_NE(fake::HttpRequests()[0].url.find("Dato=0&KanalID=3&"), std::string::npos);
    std::string file = ReadCacheFile("DR1.txt");
    EXPECT_NE(file.find("LastDayEnd = \"24:25\"]\r\n"), std::string::npos);
    EXPECT_EQ(guide::GuideTextAt(3), file);
}

TEST_F(CacheRefresh, AnExistingFileIsLoadedAsItIsWithoutADownload) {
    Serve(guide_test::FixturePage("listing_basic.html"));
    WriteCacheFile("DR1.txt", "[gammel]\r\n==07:00##08:00##A##B##N/A##KanalID=3###\r\n[Channel Info]\r\n");
    guide::CACHETVGUIDE("DR1");
    EXPECT_TRUE(fake::HttpRequests().empty());
    EXPECT_EQ(guide::GuideTextAt(3),
              "[gammel]\r\n==07:00##08:00##A##B##N/A##KanalID=3###\r\n[Channel Info]\r\n");
}

TEST_F(CacheRefresh, LoadsTheFilesLinesEachWithCrLf) {
    // How a file's contents become its lines is SplitIntoLines' table
    // (cache_file_test); here the load goes through it, and an empty file,
    // which exists, loads without a download.
    struct Row {
        const char* name;
        std::string contents;
        std::string loaded;
    };
    const Row rows[] = {
        {"last line without CR LF", "[a]\r\n[c]", "[a]\r\n[c]\r\n"},
        {"empty file", "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        WriteCacheFile("TV2.txt", row.contents);
        guide::SetGuideText(1, "stale");
        guide::CACHETVGUIDE("TV2");
        EXPECT_EQ(guide::GuideTextAt(1), row.loaded);
    }
    EXPECT_TRUE(fake::HttpRequests().empty());  // an empty file exists too
}

TEST_F(CacheRefresh, AFileThatCannotBeMadeLeavesTheElementEmptyAndIsTriedAgain) {
    // A plain file where the cache folder should be: nothing can be written.
    std::ofstream(folder_ + "/Sendora") << "not a folder";
    Serve(guide_test::FixturePage("listing_basic.html"));
    guide::SetGuideText(3, "stale");
    guide::CACHETVGUIDE("DR1");
    EXPECT_EQ(guide::GuideTextAt(3), "");
    guide::CACHETVGUIDE("DR1");
    EXPECT_EQ(fake::HttpRequests().size(), 2u);
}

TEST_F(CacheRefresh, ListingIdsOutsideTheTableStillHaveTheirOwnElement) {
    struct Row {
        const char* channel;
        const char* listingId;
        int32_t index;
    };
    const Row rows[] = {{"STOR", "1234", 1234}, {"NEGATIV", "-7", -7}, {"TEKST", "abc", 0}, {"TOM", "", 999}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.channel);
        fake::RegistrySet(settings::ProgramIdKey, row.channel, row.listingId);
        WriteCacheFile(std::string(row.channel) + ".txt", std::string("[") + row.channel + "]");
        guide::CACHETVGUIDE(row.channel);
        EXPECT_EQ(guide::GuideTextAt(row.index), std::string("[") + row.channel + "]\r\n");
    }
    EXPECT_EQ(guide::GuideTextAt(5), "");  // 3+ is not touched by any of them
}

}  // namespace
