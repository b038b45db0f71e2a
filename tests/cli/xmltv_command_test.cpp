// `sendora xmltv` over the platform doubles: which channels, which days,
// which downloads, and what it leaves alone.
#include "cli/xmltv_command.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "cli/command_support.h"
#include "core/paths.h"
#include "load/startup.h"
#include "tests/cli/cli_test_support.h"

namespace {

using cli_test::CommandTest;

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(ChannelOfCacheFileName, GivesTheChannelOfEveryFileTheMetersWrite) {
    struct Row {
        const char* fileName;
        std::optional<std::string> channel;
    };
    const Row rows[] = {
        {"TV2.txt", "TV2"},
        {"TV2ØST.txt", "TV2ØST"},
        {"3+.txt", "3+"},
        {"TV2MIDT-VEST.txt", "TV2MIDT-VEST"},
        {"%43ON.txt", "CON"},
        {"100%25.txt", "100%"},
        {"TV2%20.txt", std::nullopt},  // "TV2 " is no channel key: the meters trim it
        {"tv2.txt", std::nullopt},     // nor is a name in small letters
        {"TV2øST.txt", "TV2øST"},      // only a to z are upper-cased
        {"TV2.log", std::nullopt},
        {"TV2.txt.new", std::nullopt},
        {".txt", std::nullopt},
        {"TV2%2.txt", std::nullopt},
        {"CON.txt", std::nullopt},
        {"TV2.2.txt", "TV2.2"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.fileName);
        EXPECT_EQ(cli::ChannelOfCacheFileName(row.fileName), row.channel);
    }
}

TEST_F(CommandTest, TheChannelsOfTheCacheFilesAreThoseTheTableKnows) {
    load::RunLoadSequence(load::LoadEntry::Omitted);
    for (const char* name :
         {"TV2.txt", "DR1.txt", "TV2ØST.txt", "UKENDT.txt", "notes.txt", "Sendora.log", "DR2.txt.new"})
        cli_test::WriteBytes(CacheFile(name), "x");
    std::filesystem::create_directories(CacheFile("DR2.txt"));  // a folder is no file
    EXPECT_EQ(cli::ChannelsWithCacheFiles(), (std::vector<std::string>{"DR1", "TV2", "TV2ØST"}));
}

TEST_F(CommandTest, WithoutDownloadsAndFilesTheDocumentIsEmpty) {
    EXPECT_EQ(Run({"xmltv", "--no-download", "--days", "3"}), cli::ExitAnswer);
    EXPECT_EQ(Out(),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<!DOCTYPE tv SYSTEM \"xmltv.dtd\">\n"
              "<tv generator-info-name=\"Sendora\">\n"
              "</tv>\n");
    EXPECT_EQ(Err(), "");
    EXPECT_TRUE(fake::HttpRequests().empty());
    EXPECT_FALSE(std::filesystem::exists(DayFile("")));
    // A channel named without its file is listed without programmes.
    EXPECT_EQ(Run({"xmltv", "DR1", "--no-download"}), cli::ExitAnswer);
    EXPECT_NE(Out().find("<channel id=\"dr1.dk\">"), std::string::npos) << Out();
    EXPECT_EQ(Out().find("<programme"), std::string::npos) << Out();
}

TEST_F(CommandTest, LaterDaysComeFromFilesOfTheirOwnAndAreDownloadedOnce) {
    EXPECT_EQ(Run({"fetch", "DR1", "TV2"}), cli::ExitAnswer);
    const std::string dr1 = cli_test::ReadBytes(CacheFile("DR1.txt"));
    fake::ForgetHttpRequests();

    EXPECT_EQ(Run({"xmltv", "--days", "3"}), cli::ExitAnswer);
    std::string document = Out();
    EXPECT_EQ(Err(), "");
    // Two channels, three days of four shows each, on their own dates.
    EXPECT_EQ(Count(document, "<channel id="), 2u);
    EXPECT_EQ(Count(document, "<programme "), 24u);
    struct Row {
        const char* text;
        size_t count;
    };
    const Row rows[] = {
        {"start=\"20241018193000 +0200\" stop=\"20241018200000 +0200\" channel=\"dr1.dk\"", 1},
        {"start=\"20241018193000 +0200\"", 2},
        {"start=\"20241019193000 +0200\"", 2},
        {"start=\"20241020235000 +0200\" stop=\"20241021002500 +0200\"", 2},
    };
    for (const Row& row : rows) EXPECT_EQ(Count(document, row.text), row.count) << row.text;
    std::vector<std::string> urls = ListingUrls();
    ASSERT_EQ(urls.size(), 4u);
    for (const char* query :
         {"Dato=1&KanalID=3&", "Dato=2&KanalID=3&", "Dato=1&KanalID=1&", "Dato=2&KanalID=1&"})
        EXPECT_EQ(
            std::count_if(urls.begin(), urls.end(),
                          [query](const std::string& url) { return url.find(query) != std::string::npos; }),
            1)
            << query;
    for (const char* name : {"DR1.1.txt", "DR1.2.txt", "TV2.1.txt", "TV2.2.txt"})
        EXPECT_TRUE(std::filesystem::exists(DayFile(name))) << name;
    EXPECT_EQ(cli_test::ReadBytes(CacheFile("DR1.txt")), dr1);

    // Later the same day: nothing downloaded, the same document.
    fake::ForgetHttpRequests();
    fake::SetNow(cli_test::Friday(22, 40));
    EXPECT_EQ(Run({"xmltv", "--days", "3"}), cli::ExitAnswer);
    EXPECT_EQ(Out(), document);
    EXPECT_TRUE(fake::HttpRequests().empty());
    // Fewer days: the later files stay for another run.
    EXPECT_EQ(Run({"xmltv", "--days", "2", "DR1"}), cli::ExitAnswer);
    EXPECT_EQ(Count(Out(), "<programme "), 8u);
    EXPECT_TRUE(std::filesystem::exists(DayFile("DR1.2.txt")));
    EXPECT_TRUE(fake::HttpRequests().empty());
}

TEST_F(CommandTest, ADayThatHasBegunMovesEveryLaterFileOnWithoutDuplicates) {
    EXPECT_EQ(Run({"xmltv", "DR1", "--days", "3"}), cli::ExitAnswer);
    ASSERT_EQ(fake::HttpRequests().size(), 3u);  // the current day, then two more
    fake::ForgetHttpRequests();
    const std::string friday = cli_test::ReadBytes(CacheFile("DR1.txt"));

    // Saturday noon: Friday's listing day is over. The meters' lookup moves
    // the cache file on to Saturday; Saturday's day file has begun and
    // Sunday's stands where Monday belongs: both are fetched for their days.
    fake::SetNow({2024, 10, 19, 6, 12, 0, 0, 0});
    EXPECT_EQ(Run({"xmltv", "DR1", "--days", "3"}), cli::ExitAnswer);
    std::string document = Out();
    EXPECT_EQ(Count(document, "<programme "), 12u);
    for (const char* day : {"start=\"20241019193000", "start=\"20241020193000", "start=\"20241021193000"})
        EXPECT_EQ(Count(document, day), 1u) << day << document;
    EXPECT_EQ(Count(document, "start=\"20241018"), 0u);
    std::vector<std::string> urls = ListingUrls();
    ASSERT_EQ(urls.size(), 3u);
    EXPECT_NE(urls[0].find("Dato=0&KanalID=3&"), std::string::npos) << urls[0];
    EXPECT_NE(cli_test::ReadBytes(CacheFile("DR1.txt")).find("Day = \"L\xF8rdag\""), std::string::npos);
    EXPECT_NE(cli_test::ReadBytes(DayFile("DR1.1.txt")).find("Day = \"S\xF8ndag\""), std::string::npos);
    EXPECT_NE(cli_test::ReadBytes(DayFile("DR1.2.txt")).find("Day = \"Mandag\""), std::string::npos);

    // Without downloads a day file of a day begun is removed, not used;
    // Sunday's file after Saturday's cached day is kept, even once that
    // day is over, as the best there is.
    cli_test::WriteBytes(DayFile("DR1.1.txt"), friday);
    fake::SetNow({2024, 10, 20, 0, 12, 0, 0, 0});
    EXPECT_EQ(Run({"xmltv", "DR1", "--days", "3", "--no-download"}), cli::ExitAnswer);
    EXPECT_FALSE(std::filesystem::exists(DayFile("DR1.1.txt")));
    EXPECT_EQ(Count(Out(), "<programme "), 8u);
    EXPECT_EQ(Count(Out(), "start=\"20241018"), 0u);
}

TEST_F(CommandTest, TheDownloadsRunAFewAtATime) {
    EXPECT_EQ(Run({"fetch", "DR1", "DR2", "TV2", "TV3"}), cli::ExitAnswer);
    fake::ForgetHttpRequests();
    int most = 0;
    fake::SetHttpDelay([&most](const platform::HttpGet&) {
        most = std::max(most, fake::TransfersUnderWay());
        return 250;
    });
    EXPECT_EQ(Run({"xmltv", "DR1", "DR2", "TV2", "TV3", "--days", "7"}), cli::ExitAnswer);
    EXPECT_EQ(fake::HttpRequests().size(), 4u * 6u);
    EXPECT_GE(most, 2);
    EXPECT_LE(most, static_cast<int>(guide::MostDownloadsTogether));
    EXPECT_EQ(Count(Out(), "<programme "), 4u * 7u * 4u);
}

TEST_F(CommandTest, AFailedLaterDayIsLeftOutAndExits1) {
    EXPECT_EQ(Run({"fetch", "DR1"}), cli::ExitAnswer);
    ServeListingDays(/*empty=*/true);
    EXPECT_EQ(Run({"xmltv", "DR1", "--days", "2"}), cli::ExitFailed);
    EXPECT_EQ(Count(Out(), "<programme "), 4u);
    EXPECT_NE(
        Err().find("DR1: the listings site answered with an empty page; its listing day 1 after today is "
                   "left out (http://"),
        std::string::npos)
        << Err();
}

TEST_F(CommandTest, ALaterDayThatCannotBeWrittenSaysWhichAndWhyAndExits1) {
    EXPECT_EQ(Run({"fetch", "DR1"}), cli::ExitAnswer);
    fake::FailFileWrite(1);
    EXPECT_EQ(Run({"xmltv", "DR1", "--days", "2"}), cli::ExitFailed);
    EXPECT_EQ(Count(Out(), "<programme "), 4u);
    EXPECT_NE(Err().find("cannot write " + folder_ + "\\Sendora\\Dage\\DR1.1.txt: the double's write failure\n"),
              std::string::npos)
        << Err();
}

TEST_F(CommandTest, ProgrammesThatCannotBeTimedAreCountedOnStandardError) {
    struct Row {
        const char* name;
        std::string file;
        size_t programmes;
        const char* message;
    };
    const Row rows[] = {
        {"a damaged day", cli_test::FixturePage("xmltv_damaged_day.txt"), 3,
         "sendora: 7 programmes left out, with times or fields that could not be read\n"},
        {"one show without its start",
         "[Data fra http://127.0.0.1/tv/ for DR1 Fredag opdateret d. 12/06/2026 kl. 07:05:09]\r\n"
         "==06:00##06:30##Morgen##N/A##N/A##KanalID=3###\r\n==##07:00##Ingen start##N/A##N/A##KanalID=3###\r\n"
         "[Channel Info: Day = \"Fredag\" LastDayEnd = \"07:00\"]\r\n",
         1, "sendora: 1 programme left out, with times or fields that could not be read\n"},
        {"a whole day", cli_test::FixturePage("xmltv_friday.txt"), 7, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        cli_test::WriteBytes(CacheFile("DR1.txt"), row.file);
        EXPECT_EQ(Run({"xmltv", "DR1", "--no-download"}), cli::ExitAnswer);
        EXPECT_EQ(Count(Out(), "<programme "), row.programmes);
        EXPECT_EQ(Err(), row.message);
    }
}

TEST_F(CommandTest, TheDocumentGoesIntoItsFileWhole) {
    const std::string path = folder_ + "/guide.xml";
    cli_test::WriteBytes(path, "old");
    std::vector<platform::CommandArgument> arguments = {
        {"xmltv", "xmltv"}, {"DR1", "DR1"}, {"--output", "--output"}, {path, path}};
    EXPECT_EQ(cli::Run(arguments), cli::ExitAnswer);
    std::string written = cli_test::ReadBytes(path);
    EXPECT_EQ(written.rfind("<?xml", 0), 0u);
    EXPECT_EQ(Count(written, "<programme "), 4u);
    EXPECT_EQ(fake::StandardOutput().find("<?xml"), std::string::npos);

    const std::string nowhere = folder_ + "/missing/guide.xml";
    arguments.back() = {nowhere, nowhere};
    EXPECT_EQ(cli::Run(arguments), cli::ExitFailed);
    EXPECT_NE(fake::StandardError().find("cannot write " + nowhere + ": cannot create "), std::string::npos)
        << fake::StandardError();
    EXPECT_FALSE(std::filesystem::exists(nowhere));
}

TEST_F(CommandTest, ALogoIsNamedOnlyWhenItsFileExists) {
    EXPECT_EQ(Run({"xmltv", "DR1"}), cli::ExitAnswer);
    EXPECT_EQ(Out().find("<icon"), std::string::npos);
    cli_test::WriteBytes(folder_ + "/Skins/TvIkoner/Round/DR1.png", "png");
    // The doubles keep a backslash in the path; the document names the file by its URI.
    EXPECT_EQ(Run({"xmltv", "DR1", "--no-download"}), cli::ExitAnswer);
    EXPECT_NE(Out().find("<icon src=\"file://"), std::string::npos) << Out();
    EXPECT_NE(Out().find("/Skins/TvIkoner/Round/DR1.png\"/>"), std::string::npos) << Out();
}

}  // namespace
