// The commands over the platform doubles: what they print and their exit
// statuses, for the meters' answers, downloads, the program-ID table and the
// settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "cli/command_support.h"
#include "cli/config_command.h"
#include "guide/listings_host.h"
#include "tests/cli/cli_test_support.h"

namespace {

using cli_test::CommandTest;

// Friday 20:15: "Titel 2" (20:00 to 23:45, no category) is on now, 15 of its
// 225 minutes gone.
TEST_F(CommandTest, NowAnswersTheOverviewWithoutItsLinkOnOneLine) {
    struct Row {
        const char* name;
        std::vector<std::string> words;
        std::string out;
    };
    const Row rows[] = {
        {"the default template", {"now", "DR1"}, "20:00 Titel 2 \n"},
        {"the channel in small letters", {"now", "dr1"}, "20:00 Titel 2 \n"},
        {"a template of its own",
         {"now", "DR1", "--format", "%program|%procentgået|%station"},
         "Titel 2| 7|DR1\n"},
        {"the next show", {"now", "DR1", "--next", "1"}, "23:45 Titel 3 \n"},
        {"past the end of the day", {"now", "DR1", "--next", "5"}, "Ingen N\xC3\xA6ste Udsendelse\n"},
        {"the link on a second line", {"now", "DR1", "--link"}, "20:00 Titel 2 \n" + PageAddress(3) + "\n"},
        {"the link in the template stays", {"now", "DR1", "--format", "%link"}, PageAddress(3) + "\n"},
        {"TV2 when no channel is named",
         {"now", "--format", "%station %link"},
         "TV2 " + PageAddress(1) + "\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Run(row.words), cli::ExitAnswer);
        EXPECT_EQ(Out(), row.out);
        EXPECT_EQ(Err(), "");
    }
    // The first run downloaded each channel's missing file; later runs read it.
    std::vector<std::string> urls = ListingUrls();
    ASSERT_EQ(urls.size(), 2u);
    EXPECT_NE(urls[0].find("Dato=0&KanalID=3&"), std::string::npos) << urls[0];
    EXPECT_NE(urls[1].find("Dato=0&KanalID=1&"), std::string::npos) << urls[1];
}

TEST_F(CommandTest, NoShowOnNowGivesTheNoShowTextsAndNullAnEmptyLine) {
    fake::SetNow(cli_test::Friday(12, 0));  // before the day's first show
    EXPECT_EQ(Run({"now", "DR1"}), cli::ExitAnswer);
    EXPECT_EQ(Out(), "Ingen Nuv\xC3\xA6rende Udsendelse\n");
    EXPECT_EQ(Run({"now", "DR1", "--format", "[%start|%minialt]"}), cli::ExitAnswer);
    EXPECT_EQ(Out(), "[|0]\n");
    fake::RegistrySet(settings::SettingsKey, "NoCurrentShow", "NULL");
    EXPECT_EQ(Run({"now", "DR1", "--link"}), cli::ExitAnswer);
    EXPECT_EQ(Out(), "\n" + PageAddress(3) + "\n");
}

TEST_F(CommandTest, AnUnknownChannelAnswersTheErrorTextAndExits1WithoutADownload) {
    struct Row {
        std::vector<std::string> words;
        std::string out;
        int status;
        std::string named = "UKENDT";
    };
    const Row rows[] = {
        {{"now", "UKENDT", "--link"}, "Error GetProgramID\n", cli::ExitFailed},
        {{"rest", "ukendt"}, "Error GetProgramID\n", cli::ExitFailed},
        {{"icon", "UKENDT"}, "Error GetProgramID\n", cli::ExitFailed},
        // The logo meter looks an empty name up as it is, not as TV2.
        {{"icon", ""}, "Error GetProgramID\n", cli::ExitFailed, ""},
        {{"fetch", "UKENDT"}, "", cli::ExitFailed},
        {{"xmltv", "UKENDT"}, "", cli::ExitFailed},
        // Waybar hides a module whose command fails: the error is its class.
        {{"waybar", "UKENDT"},
         "{\"text\": \"Error GetProgramID\", \"tooltip\": \"\", \"percentage\": 0, \"class\": \"error\"}\n",
         cli::ExitAnswer},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.words[0]);
        EXPECT_EQ(Run(row.words), row.status);
        if (row.words[0] != "xmltv") {
            EXPECT_EQ(Out(), row.out);
        }
        EXPECT_NE(Err().find("no channel \"" + row.named + "\""), std::string::npos) << Err();
    }
    EXPECT_TRUE(fake::HttpRequests().empty());
}

TEST_F(CommandTest, AFailedDownloadStillAnswersAndExits1) {
    ServeListingDays(/*empty=*/true);
    EXPECT_EQ(Run({"now", "DR1"}), cli::ExitFailed);
    // As the meters answer from the file a failed fetch writes.
    EXPECT_EQ(Out(), "Ingen Nuv\xC3\xA6rende Udsendelse\n");
    EXPECT_NE(Err().find("sendora: DR1: the listings site answered with an empty page (http://"),
              std::string::npos)
        << Err();
    // The file of the failed fetch stays; the next run answers from it.
    EXPECT_TRUE(std::filesystem::exists(CacheFile("DR1.txt")));
    EXPECT_EQ(Run({"rest", "DR1"}), cli::ExitAnswer);
    EXPECT_EQ(Err(), "");

    EXPECT_EQ(Run({"waybar", "TV2"}), cli::ExitAnswer);
    EXPECT_NE(Out().find("\"class\": \"error\""), std::string::npos) << Out();
}

TEST_F(CommandTest, APageRefusedForItsSizeOrItsTimeIsToldSo) {
    struct Row {
        const char* name;
        bool tooLarge;  // otherwise it never ends
        const char* why;
    };
    const Row rows[] = {
        {"over the size bound", true, "the page was larger than 8 MiB"},
        {"never whole", false, "the page had not come whole after 120 s"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SetUp();
        if (row.tooLarge) {
            fake::SetHttpResponder(
                [](const platform::HttpGet&) { return std::string(platform::MostPageBytes + 1, 'x'); });
        } else {
            fake::SetHttpDelay([](const platform::HttpGet&) { return -1; });
        }
        EXPECT_EQ(Run({"now", "DR1"}), cli::ExitFailed);
        EXPECT_EQ(Out(), "Ingen Nuv\xC3\xA6rende Udsendelse\n");
        EXPECT_NE(Err().find(std::string("sendora: DR1: ") + row.why + " (http://" +
                             std::string(guide::ListingsHost()) + "/tv/listning.php?"),
                  std::string::npos)
            << Err();
        EXPECT_LT(cli_test::ReadBytes(CacheFile("DR1.txt")).size(), 1024u);
        EXPECT_EQ(Run({"fetch", "DR2"}), cli::ExitFailed);
        EXPECT_EQ(Out(), "DR2: no listing: " + folder_ + "\\Sendora\\DR2.txt\n");
        EXPECT_NE(Err().find(std::string("sendora: DR2: ") + row.why + " (http://"), std::string::npos) << Err();
    }
}

TEST_F(CommandTest, TheDownloadsAreWaitedForToTheirEnd) {
    // Far longer than the 2 s a meter call of the library waits.
    fake::SetHttpDelay([](const platform::HttpGet&) { return 45000; });
    EXPECT_EQ(Run({"now", "DR1"}), cli::ExitAnswer);
    EXPECT_EQ(Out(), "20:00 Titel 2 \n");
}

// A failed download writes the file of its empty page, in which the meters
// find no current listing day: they asked for it again, each channel after
// the batch, one after another.
TEST_F(CommandTest, ARunDownloadsEachFileOnceWhateverTheMetersFind) {
    struct Row {
        const char* name;
        std::vector<std::string> words;
        size_t requests;
    };
    const Row rows[] = {
        {"now", {"now", "DR1"}, 1},
        {"guide", {"guide", "DR1", "DR2"}, 2},
        {"xmltv, a later day too", {"xmltv", "DR1", "DR2", "--days", "2"}, 4},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SetUp();
        ServeListingDays(true);
        EXPECT_EQ(Run(row.words), cli::ExitFailed);
        EXPECT_EQ(ListingUrls().size(), row.requests);
        EXPECT_NE(Err().find("sendora: DR1: the listings site answered with an empty page ("),
                  std::string::npos)
            << Err();
        EXPECT_EQ(Err().find("not sent every page"), std::string::npos) << Err();
    }
}

// Files of Thursday's listing day on Friday evening: the meters of every
// channel download the next day, all at once, as the batch does.
TEST_F(CommandTest, TheMetersDownloadsOfARunGoTogether) {
    for (const char* channel : {"DR1", "DR2", "TV2"})
        cli_test::WriteBytes(CacheFile(std::string(channel) + ".txt"),
                             "[Data fra x for " + std::string(channel) +
                                 " Torsdag opdateret d. 17/10/2024 kl. 06:00:00]\r\n"
                                 "==04:25##05:00##Gammel##N/A##N/A##KanalID=3###\r\n"
                                 "[Channel Info: Day = \"Torsdag\" LastDayEnd = \"05:00\"]\r\n");
    int most = 0;
    fake::SetHttpDelay([&most](const platform::HttpGet&) {
        most = std::max(most, fake::TransfersUnderWay());
        return 500;
    });
    EXPECT_EQ(Run({"guide", "DR1", "DR2", "TV2"}), cli::ExitAnswer) << Err();
    EXPECT_EQ(most, 3);
    EXPECT_EQ(ListingUrls().size(), 3u);
    EXPECT_NE(Out().find("DR1  20:00\xE2\x80\x93"
                         "23:45  Titel 2"),
              std::string::npos)
        << Out();
    EXPECT_NE(cli_test::ReadBytes(CacheFile("TV2.txt")).find("Day = \"Fredag\""), std::string::npos);
}

// A site that never finishes a page: at the run's bound the downloads
// under way are aborted, nothing is written for them, the command answers
// from what it has and names the channels it left out.
TEST_F(CommandTest, ARunEndsItsDownloadsAtItsBound) {
    struct Row {
        const char* name;
        std::vector<std::string> words;
        std::string out;  // what the first line begins with
    };
    const Row rows[] = {
        {"now", {"now", "DR2"}, "Ingen Nuv\xC3\xA6rende Udsendelse\n"},
        {"guide",
         {"guide", "DR1", "DR2"},
         "DR1  20:00\xE2\x80\x93"
         "23:45  Titel 2"},
        {"fetch", {"fetch", "DR2"}, "DR2: left out: "},
        {"xmltv", {"xmltv", "DR1", "DR2"}, "<?xml"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SetUp();
        ASSERT_EQ(Run({"fetch", "DR1"}), cli::ExitAnswer);
        fake::SetHttpDelay([](const platform::HttpGet&) { return -1; });
        EXPECT_EQ(Run(row.words, 5000), cli::ExitFailed);
        EXPECT_EQ(Out().substr(0, row.out.size()), row.out) << Out();
        EXPECT_NE(Err().find("sendora: the listings site had not sent every page after 5 s; left out: DR2\n"),
                  std::string::npos)
            << Err();
        EXPECT_FALSE(std::filesystem::exists(CacheFile("DR2.txt")));
        EXPECT_EQ(fake::TransfersUnderWay(), 0);
    }
}

// A guide at an address that never finishes: the run's bound tells that it
// was the guide the channels waited for, not the site's pages.
TEST_F(CommandTest, ARunBoundOnTheGuideNamesTheGuide) {
    fake::RegistrySet(settings::SettingsKey, "ListingsSource", "http://127.0.0.1:9/guide.xml.gz");
    fake::SetHttpDelay([](const platform::HttpGet&) { return -1; });
    EXPECT_EQ(Run({"fetch", "DR1", "DR2"}, 5000), cli::ExitFailed);
    EXPECT_NE(Err().find("sendora: the XMLTV guide had not been read after 5 s; left out: DR1, DR2\n"),
              std::string::npos)
        << Err();
    EXPECT_EQ(Err().find("listings site"), std::string::npos) << Err();
    EXPECT_EQ(fake::TransfersUnderWay(), 0);
}

// Neither channels named nor a Channels setting: every channel with a
// cache file, each once, and no other.
TEST_F(CommandTest, GuideAndFindWithoutChannelsShowEveryChannelWithACacheFile) {
    ASSERT_EQ(Run({"fetch", "TV2", "DR1"}), cli::ExitAnswer);
    cli_test::WriteBytes(CacheFile("notes.txt.old"), "x");
    fake::ForgetHttpRequests();
    EXPECT_EQ(Run({"guide", "--next", "0"}), cli::ExitAnswer) << Err();
    std::string out = Out();
    std::sort(out.begin(), out.end());  // the rows in any order: compare their letters
    std::string expected =
        "DR1  20:00\xE2\x80\x93" "23:45  Titel 2  [#-------------------]   7%\n"
        "TV2  20:00\xE2\x80\x93" "23:45  Titel 2  [#-------------------]   7%\n";
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(out, expected) << Out();
    EXPECT_EQ(Run({"find", "titel 3", "--days", "1"}), cli::ExitAnswer) << Err();
    const std::string found = Out();
    EXPECT_NE(found.find("23:45\xE2\x80\x93" "23:50  DR1  Titel 3"), std::string::npos) << found;
    EXPECT_NE(found.find("23:45\xE2\x80\x93" "23:50  TV2  Titel 3"), std::string::npos) << found;
    EXPECT_EQ(std::count(found.begin(), found.end(), '\n'), 2) << found;
    EXPECT_TRUE(fake::HttpRequests().empty());
}

TEST_F(CommandTest, RestListsTheRestOfTheDayOneShowALine) {
    EXPECT_EQ(Run({"rest", "DR1"}), cli::ExitAnswer);
    EXPECT_EQ(Out(), "20:00 Titel 2 \n23:45 Titel 3 \n23:50 Titel 4 \n");
    fake::SetNow(cli_test::Friday(23, 55));
    EXPECT_EQ(Run({"rest", "DR1"}), cli::ExitAnswer);
    EXPECT_EQ(Out(), "23:50 Titel 4 \n");
}

TEST_F(CommandTest, IconGivesTheLogoPathOfEitherShape) {
    EXPECT_EQ(Run({"icon", " tv2 "}), cli::ExitAnswer);
    EXPECT_EQ(Out(), folder_ + "\\Skins\\TvIkoner\\Round\\TV2.png\n");
    EXPECT_EQ(Run({"icon", "tv2øst", "--form", "FIRKANT"}), cli::ExitAnswer);
    EXPECT_EQ(Out(), folder_ + "\\Skins\\TvIkoner\\Square\\TV2\xC3\xB8ST.png\n");
    EXPECT_TRUE(fake::HttpRequests().empty());
}

TEST_F(CommandTest, WaybarWritesOneJsonObjectWithItsFourKeys) {
    EXPECT_EQ(Run({"waybar", "DR1"}), cli::ExitAnswer);
    EXPECT_EQ(
        Out(),
        "{\"text\": \"20:00 Titel 2 \", \"tooltip\": \"20:00 Titel 2 \\n23:45 Titel 3 \\n23:50 Titel 4 \", "
        "\"percentage\": 7, \"class\": \"on\"}\n");
    EXPECT_EQ(Run({"waybar", "DR1", "--format", "%program (%mintilbage min)"}), cli::ExitAnswer);
    EXPECT_NE(Out().find("\"text\": \"Titel 2 ( 210 min)\""), std::string::npos) << Out();

    fake::SetNow(cli_test::Friday(12, 0));
    EXPECT_EQ(Run({"waybar", "DR1"}), cli::ExitAnswer);
    EXPECT_EQ(
        Out(),
        "{\"text\": \"Ingen Nuv\xC3\xA6rende Udsendelse\", \"tooltip\": \"19:30 Titel 1 \\n20:00 Titel 2 \\n"
        "23:45 Titel 3 \\n23:50 Titel 4 \", \"percentage\": 0, \"class\": \"none\"}\n");
}

TEST_F(CommandTest, WaybarEscapesWhatJsonStringsCannotHold) {
    cli_test::WriteBytes(CacheFile("DR1.txt"),
                         "[Data fra x for DR1 Fredag opdateret d. 18/10/2024 kl. 06:00:00]\r\n"
                         "==20:00##21:00##Quizzen \"Hvem\" \\ Ærø##N/A##N/A##KanalID=3###\r\n"
                         "[Channel Info: Day = \"Fredag\" LastDayEnd = \"21:00\"]\r\n");
    EXPECT_EQ(Run({"waybar", "DR1", "--format", "%program\t%procentgået"}), cli::ExitAnswer);
    EXPECT_EQ(
        Out(),
        "{\"text\": \"Quizzen \\\"Hvem\\\" \\\\ \xC3\x86r\xC3\xB8\\t 25\", \"tooltip\": \"20:00 Quizzen "
        "\\\"Hvem\\\" \\\\ \xC3\x86r\xC3\xB8 \", \"percentage\": 25, \"class\": \"on\"}\n");
    EXPECT_TRUE(fake::HttpRequests().empty());
}

TEST_F(CommandTest, WaybarCleansControlCharactersAsNowAndRestPrintThem) {
    // A file of an older make, or one planted, whose title holds an escape
    // sequence and a lone LF: JSON would carry them as \u001b and \n, and
    // `jq -r` would put them on the terminal raw.
    cli_test::WriteBytes(CacheFile("DR1.txt"),
                         "[Data fra x for DR1 Fredag opdateret d. 18/10/2024 kl. 06:00:00]\r\n"
                         "==20:00##21:00##R\x1B[31m\x7F\nd##N/A##N/A##KanalID=3###\r\n"
                         "[Channel Info: Day = \"Fredag\" LastDayEnd = \"21:00\"]\r\n");
    EXPECT_EQ(Run({"now", "DR1"}), cli::ExitAnswer);
    EXPECT_EQ(Out(), "20:00 R?[31m?\nd \n");
    EXPECT_EQ(Run({"waybar", "DR1"}), cli::ExitAnswer);
    EXPECT_EQ(Out(),
              "{\"text\": \"20:00 R?[31m?\\nd \", \"tooltip\": \"20:00 R?[31m?\\nd \", \"percentage\": 25, "
              "\"class\": \"on\"}\n");
    EXPECT_EQ(Out().find("\\u00"), std::string::npos);
}

// References to a right-to-left override, a zero-width space and a line
// separator would turn, hide or break what a person reads: every command
// that shows a title shows them as "?", as it shows the control characters.
TEST_F(CommandTest, FormatAndSeparatorCharactersShowAsQuestionMarks) {
    cli_test::WriteBytes(
        CacheFile("DR1.txt"),
        "[Data fra x for DR1 Fredag opdateret d. 18/10/2024 kl. 06:00:00]\r\n"
        "==20:00##21:00##Fod&#8238;bold&#x200b;x&#x2028;y&#8233;z##N/A##N/A##KanalID=3###\r\n"
        "[Channel Info: Day = \"Fredag\" LastDayEnd = \"21:00\"]\r\n");
    const std::string shown = "Fod?bold?x?y?z";
    for (std::vector<std::string> command : std::vector<std::vector<std::string>>{
             {"now", "DR1"}, {"rest", "DR1"}, {"waybar", "DR1"}, {"guide", "DR1"}}) {
        SCOPED_TRACE(command[0]);
        EXPECT_EQ(Run(command), cli::ExitAnswer) << Err();
        std::string out = Out();
        EXPECT_NE(out.find(shown), std::string::npos) << out;
        for (const char* character : {"\xE2\x80\xAE", "\xE2\x80\x8B", "\xE2\x80\xA8", "\xE2\x80\xA9"})
            EXPECT_EQ(out.find(character), std::string::npos) << out;
    }
}

TEST_F(CommandTest, FetchDownloadsTodayOnceForEachChannelAndPrintsWhereTheFilesAre) {
    cli_test::WriteBytes(CacheFile("DR1.txt"), "old");
    EXPECT_EQ(Run({"fetch", "DR1", "tv2", "dr1", "UKENDT", "TV2ØST"}), cli::ExitFailed);
    // The fixture's day, its four shows, no category page; the doubles' clock stands still.
    EXPECT_EQ(Out(), "DR1: Fredag, 4 shows, 0 categories, 0.0 s: " + folder_ + "\\Sendora\\DR1.txt\n" +
                         "TV2: Fredag, 4 shows, 0 categories, 0.0 s: " + folder_ + "\\Sendora\\TV2.txt\n" +
                         "TV2\xC3\x98ST: Fredag, 4 shows, 0 categories, 0.0 s: " + folder_ +
                         "\\Sendora\\TV2\xC3\x98ST.txt\n");
    EXPECT_NE(Err().find("UKENDT"), std::string::npos);
    std::vector<std::string> urls = ListingUrls();
    ASSERT_EQ(urls.size(), 3u);
    for (const char* id : {"KanalID=3&", "KanalID=1&", "KanalID=23&"})
        EXPECT_EQ(std::count_if(urls.begin(), urls.end(),
                                [id](const std::string& url) {
                                    return url.find(std::string("Dato=0&") + id) != std::string::npos;
                                }),
                  1)
            << id;
    EXPECT_NE(cli_test::ReadBytes(CacheFile("DR1.txt")).find("==20:00##23:45##Titel 2##"), std::string::npos);

    EXPECT_EQ(Run({"fetch"}), cli::ExitAnswer);
    // One line a channel: the day, the shows, the category pages, the time, the file.
    EXPECT_EQ(Out().rfind("TV2: ", 0), 0u) << Out();
    EXPECT_NE(Out().find(" shows, 0 categories, 0."), std::string::npos) << Out();
    EXPECT_EQ(Out().substr(Out().find(" s: ")), " s: " + folder_ + "\\Sendora\\TV2.txt\n");

    ServeListingDays(/*empty=*/true);
    EXPECT_EQ(Run({"fetch", "DR2"}), cli::ExitFailed);
    EXPECT_EQ(Out(), "DR2: no listing: " + folder_ + "\\Sendora\\DR2.txt\n");
    EXPECT_NE(Err().find("DR2: the listings site answered with an empty page"), std::string::npos) << Err();
}

TEST_F(CommandTest, AFetchWhoseFileCannotBeWrittenSaysWhichAndWhyAndExits1) {
    cli_test::WriteBytes(CacheFile("DR1.txt"), "old");
    fake::FailFileWrite(1);
    EXPECT_EQ(Run({"fetch", "DR1", "TV2"}), cli::ExitFailed);
    EXPECT_EQ(Out().substr(Out().find(" s: ")), " s: " + folder_ + "\\Sendora\\TV2.txt\n");
    EXPECT_EQ(Out().rfind("TV2: ", 0), 0u) << Out();
    EXPECT_EQ(Out().find("DR1"), std::string::npos) << Out();
    EXPECT_EQ(Err(), "sendora: cannot write " + folder_ + "\\Sendora\\DR1.txt: the double's write failure\n");
    EXPECT_EQ(cli_test::ReadBytes(CacheFile("DR1.txt")), "old");
}

TEST_F(CommandTest, ChannelsListsTheStoredTableWithTheUsersRows) {
    EXPECT_EQ(Run({"channels"}), cli::ExitAnswer);  // the load writes the built-in rows
    std::string out = Out();
    EXPECT_EQ(out.substr(0, out.find('\n', out.find('\n') + 1) + 1), "TV2\t1\nTV2ZULU\t2\n");
    EXPECT_NE(out.find("\nTV2\xC3\x98ST\t23\n"), std::string::npos);
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 67);
    fake::RegistrySet(settings::ProgramIdKey, "MinKanal", "300");
    EXPECT_EQ(Run({"channels"}), cli::ExitAnswer);
    EXPECT_EQ(Out().substr(Out().size() - 14), "\nMinKanal\t300\n");
}

// With an XMLTV guide as the source, channels lists the guide's channels
// and the keys of the table that answer to each; a guide that cannot be
// read is told.
TEST_F(CommandTest, ChannelsListsTheGuidesChannelsWithTheKeysThatAnswerToThem) {
    const std::string guide = folder_ + "/guide.xml";
    std::ofstream(guide, std::ios::binary)
        << "<?xml version=\"1.0\"?><tv><channel id=\"dr1.dk\"><display-name>DR 1</display-name></channel>"
           "<channel id=\"x9\"><display-name>TV 2 \xC3\x98st</display-name></channel>"
           "<channel id=\"sv1.se\"><display-name>SVT1</display-name></channel></tv>";
    fake::RegistrySet(settings::SettingsKey, "ListingsSource", guide);
    fake::RegistrySet(settings::SettingsKey, "XmltvChannels", "TV2=x9");
    EXPECT_EQ(Run({"channels"}), cli::ExitAnswer);
    EXPECT_EQ(Out(), "dr1.dk\tDR 1\tDR1\nx9\tTV 2 \xC3\x98st\tTV2,TV2\xC3\x98ST\nsv1.se\tSVT1\t-\n");
    std::ofstream(guide, std::ios::binary) << "<html></html>";
    EXPECT_EQ(Run({"channels"}), cli::ExitFailed);
    EXPECT_NE(Err().find("could not be read: not an XMLTV guide: its root element is <html>"),
              std::string::npos)
        << Err();
}

TEST_F(CommandTest, ConfigListsPrintsAndSetsSettingsByTheirNameInAnyLetterCase) {
    fake::RegistrySet(settings::SettingsKey, "Film", "1");
    fake::RegistrySet(settings::HostSettingsKey, "ProxyUsername", "søren");
    EXPECT_EQ(Run({"config"}), cli::ExitAnswer);
    std::string out = Out();
    // The table's settings, the 22 categories, the five source settings, the
    // command's Channels, the host's two.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 9 + 22 + 5 + 1 + 2);
    EXPECT_NE(out.find("\n\xC3\x98konomi=\nListingsHost=" + std::string(guide::ListingsHost()) +
                       "\nListingsSource=\nXmltvChannels=\nLanguages=da,en\nZone=\nChannels=\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("\nChannels=\n"), std::string::npos) << out;
    EXPECT_EQ(out.rfind("Log=0\nDefaultString=%start %program %kategori\n", 0), 0u) << out;
    for (const char* line :
         {"\nNoNextShow=Ingen N\xC3\xA6ste Udsendelse\n", "\nFilm=1\n", "\nSport=\n", "\n\xC3\x98konomi=\n",
          "\nProxyUsername=s\xC3\xB8ren\n", "\nProxyPassword is not set\n"})
        EXPECT_NE(out.find(line), std::string::npos) << line;
    // A listing writes nothing back.
    EXPECT_FALSE(fake::RegistryHas(settings::SettingsKey, "NoNextShow"));

    EXPECT_EQ(Run({"config", "nonextshow", "Slut=færdig"}), cli::ExitAnswer);
    EXPECT_EQ(fake::RegistryValue(settings::SettingsKey, "NoNextShow"), "Slut=færdig");
    EXPECT_EQ(Run({"config", "NONEXTSHOW"}), cli::ExitAnswer);
    EXPECT_EQ(Out(), "Slut=f\xC3\xA6rdig\n");
    EXPECT_EQ(Run({"config", "børn", "1"}), cli::ExitAnswer);
    EXPECT_EQ(fake::RegistryValue(settings::SettingsKey, "Børn"), "1");
    EXPECT_EQ(Run({"config", "proxyusername", "bo"}), cli::ExitAnswer);
    EXPECT_EQ(fake::RegistryValue(settings::HostSettingsKey, "ProxyUsername"), "bo");
    EXPECT_EQ(Run({"config", "DefaultString", std::string(3000, 'x')}), cli::ExitAnswer);
    EXPECT_EQ(fake::RegistryValue(settings::SettingsKey, "DefaultString"), std::string(2047, 'x'));

    EXPECT_EQ(Run({"config", "listingshost", "tv.example.dk:8080"}), cli::ExitAnswer);
    EXPECT_EQ(fake::RegistryValue(settings::SettingsKey, "ListingsHost"), "tv.example.dk:8080");
    EXPECT_EQ(guide::ListingsHost(), "tv.example.dk:8080");
    // A path or a query in it would change every request: refused, kept.
    for (const char* bad : {"tv.example.dk/x?", "a b", "host:port", "http://tv.example.dk"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(Run({"config", "ListingsHost", bad}), cli::ExitUsage);
        EXPECT_NE(Err().find("ListingsHost takes a host name"), std::string::npos) << Err();
        EXPECT_EQ(fake::RegistryValue(settings::SettingsKey, "ListingsHost"), "tv.example.dk:8080");
    }
    EXPECT_EQ(Run({"config", "ListingsHost", ""}), cli::ExitAnswer);  // back to the default
    EXPECT_EQ(guide::ListingsHost(), settings::DefaultOf("ListingsHost"));

    EXPECT_EQ(Run({"config", "Sendora", "1"}), cli::ExitUsage);
    EXPECT_NE(Err().find("no setting \"Sendora\""), std::string::npos) << Err();
    fake::FailRegistryWrite(1);
    EXPECT_EQ(Run({"config", "Log", "2"}), cli::ExitFailed);
    EXPECT_NE(Err().find("Log could not be saved"), std::string::npos) << Err();
}

// A value the settings would keep as another text is refused before anything
// is written, the old value kept: a character the code page lacks (the
// platform marks such an argument), a NUL (where a stored text ends).
TEST_F(CommandTest, AValueTheSettingsWouldChangeIsRefusedAndTheOldOneKept) {
    ASSERT_EQ(Run({"config", "DefaultString", "%start %program"}), cli::ExitAnswer);
    std::vector<platform::CommandArgument> inexact = {
        {"config", "config"}, {"DefaultString", "DefaultString"}, {"??", "??", false}};
    EXPECT_EQ(cli::Run(inexact), cli::ExitFailed);
    EXPECT_EQ(Err(),
              "sendora: DefaultString would hold a character that the settings cannot keep (only those "
              "of Windows-1252: Danish and Western European letters); nothing was changed\n");
    EXPECT_EQ(fake::RegistryValue(settings::SettingsKey, "DefaultString"), "%start %program");

    fake::SetStandardInput("gammel\n");
    ASSERT_EQ(Run({"config", "ProxyPassword", "-"}), cli::ExitAnswer);
    fake::SetStandardInput(std::string("new\0secret-rest\n", 17));
    EXPECT_EQ(Run({"config", "ProxyPassword", "-"}), cli::ExitFailed);
    EXPECT_EQ(Err(),
              "sendora: the password holds a NUL character, where the settings would end it; nothing was "
              "changed\n");
    EXPECT_EQ(fake::RegistryValue(settings::HostSettingsKey, "ProxyPassword"), "gammel");
}

TEST_F(CommandTest, ThePasswordIsReadFromStandardInputAndNeverShown) {
    const std::string secret = "hemmelig kode";
    EXPECT_EQ(Run({"config", "ProxyPassword", secret}), cli::ExitUsage);
    EXPECT_FALSE(fake::RegistryHas(settings::HostSettingsKey, "ProxyPassword"));
    EXPECT_EQ(Run({"config", "ProxyPassword", "-"}), cli::ExitFailed);  // no input
    EXPECT_FALSE(fake::RegistryHas(settings::HostSettingsKey, "ProxyPassword"));

    fake::SetStandardInput(secret + "\r\nrest\n");
    EXPECT_EQ(Run({"config", "proxypassword", "-"}), cli::ExitAnswer);
    EXPECT_EQ(fake::RegistryValue(settings::HostSettingsKey, "ProxyPassword"), secret);
    EXPECT_EQ(Run({"config", "ProxyPassword"}), cli::ExitAnswer);
    EXPECT_EQ(Out(), "set\n");
    EXPECT_EQ(Run({"config"}), cli::ExitAnswer);
    EXPECT_NE(Out().find("\nProxyPassword is set\n"), std::string::npos);
    EXPECT_EQ(fake::StandardOutput().find("hemmelig"), std::string::npos);
    EXPECT_EQ(fake::StandardError().find("hemmelig"), std::string::npos);
    EXPECT_EQ(Log().find("hemmelig"), std::string::npos);
}

TEST_F(CommandTest, APasswordTheSettingsCannotKeepIsRefused) {
    // "pałs€" typed: ł is not in Windows-1252, so "pa?s€" would be stored.
    fake::SetStandardInput("pa?s\x80\n");
    fake::SetHiddenLineExact(false);
    EXPECT_EQ(Run({"config", "ProxyPassword", "-"}), cli::ExitFailed);
    EXPECT_NE(Err().find("the password holds a character that the settings cannot keep"), std::string::npos)
        << Err();
    EXPECT_NE(Err().find("nothing was changed"), std::string::npos);
    EXPECT_FALSE(fake::RegistryHas(settings::HostSettingsKey, "ProxyPassword"));
    EXPECT_EQ(Err().find("pa?s"), std::string::npos);
}

TEST(FindSetting, KnowsTheTableTheCategoriesAndTheTwoHostValues) {
    fake::Reset();
    struct Row {
        const char* typed;
        const char* name;
        bool hostValue;
    };
    const Row rows[] = {
        {"Log", "Log", false},
        {"DEFAULTSTRING", "DefaultString", false},
        {"økonomi", "Økonomi", false},
        {"IT", "IT", false},
        {"proxypassword", "ProxyPassword", true},
        {"ProxyUsername", "ProxyUsername", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.typed);
        std::optional<cli::SettingName> found = cli::FindSetting(row.typed);
        ASSERT_TRUE(found);
        EXPECT_EQ(found->name, row.name);
        EXPECT_EQ(found->hostValue, row.hostValue);
    }
    for (const char* typed : {"", "Log ", "Sendora", "ProxyDomain", "ProgramID"})
        EXPECT_FALSE(cli::FindSetting(typed)) << typed;
}

TEST_F(CommandTest, ARunHandlesUsageHelpVersionAndTheStoresProblem) {
    EXPECT_EQ(Run({}), cli::ExitUsage);
    EXPECT_EQ(Err(), "sendora: no command given\nTry 'sendora --help'.\n");
    EXPECT_EQ(Run({"now", "--days", "2"}), cli::ExitUsage);
    EXPECT_EQ(Err(), "sendora: now takes no --days\nTry 'sendora now --help'.\n");
    EXPECT_EQ(Out(), "");
    EXPECT_EQ(Run({"--version"}), cli::ExitAnswer);
    EXPECT_EQ(Out(), "sendora " SENDORA_TEST_VERSION "\n");
    EXPECT_EQ(Run({"xmltv", "--help"}), cli::ExitAnswer);
    EXPECT_EQ(Out().rfind("Usage: sendora xmltv", 0), 0u);
    // Neither usage nor help loads anything.
    EXPECT_EQ(fake::RegistryValueCount(settings::ProgramIdKey), 0);

    fake::SetSettingsStoreProblem("The settings file x cannot be used: line 3 is none of ...");
    EXPECT_EQ(Run({"now", "DR1"}), cli::ExitAnswer);
    EXPECT_EQ(Err(), "sendora: The settings file x cannot be used: line 3 is none of ...\n");
}

TEST_F(CommandTest, ARunLogsAsTheMetersDoButNotTheLibrarysLoad) {
    fake::RegistrySet(settings::SettingsKey, "Log", "2");
    EXPECT_EQ(Run({"now", "DR1"}), cli::ExitAnswer);
    std::string log = Log();
    EXPECT_NE(log.find("Program ID'er gemt i registreringsdatabasen"), std::string::npos) << log;
    EXPECT_NE(log.find("Program ID for DR1 gemt i hukommelsen."), std::string::npos) << log;
    EXPECT_NE(log.find("DR1.txt for Fredag oprettet"), std::string::npos) << log;
    EXPECT_EQ(log.find("loadet af Samurize"), std::string::npos) << log;
}

}  // namespace

// Each reason the transfer keeps becomes its sentence, naming the channel
// and the address asked; the meters' files are written as before.
TEST_F(CommandTest, AFailedDownloadSaysWhyWithTheChannelAndTheAddress) {
    using platform::HttpFailureKind;
    struct Row {
        const char* name;
        platform::HttpFailure failure;
        const char* page;
        std::string message;
    };
    const std::string longReason(90000, 'x');
    const Row rows[] = {
        {"refused", {HttpFailureKind::Unreachable, 0, {}}, "", "the listings site could not be reached"},
        {"silent", {HttpFailureKind::TimedOut, 0, {}}, "", "the listings site did not answer in time"},
        {"cut", {HttpFailureKind::CutOff, 0, {}}, "", "was cut off before the page was whole"},
        {"404",
         {HttpFailureKind::Status, 404, "Not Found"},
         "<html>Siden findes ikke.</html>",
         "the listings site answered 404 Not Found"},
        {"500 without a reason",
         {HttpFailureKind::Status, 500, ""},
         "<html></html>",
         "the listings site answered 500 ("},
        {"a long reason cut to 200 bytes",
         {HttpFailureKind::Status, 500, longReason},
         "<html></html>",
         "the listings site answered 500 " + std::string(200, 'x') + "\xE2\x80\xA6 (http://"},
        {"a long reason of the client cut alike",
         {HttpFailureKind::Other, 0, longReason},
         "",
         "the transfer failed: " + std::string(200, 'x') + "\xE2\x80\xA6 (http://"},
        {"too large", {HttpFailureKind::PageTooLarge, 8 << 20, {}}, "", "the page was larger than 8 MiB"},
        {"request object",
         {HttpFailureKind::RequestObject, static_cast<long>(0x80072EFDu), {}},
         "",
         "the request object failed with error 0x80072EFD"},
        {"other",
         {HttpFailureKind::Other, 0, "more than 10 redirects"},
         "",
         "the transfer failed: more than 10 redirects"},
        {"no markers",
         {},
         "<html><body><ul><li>05:00 Nyhederne</li></ul></body></html>",
         "the page holds no listing: the site's layout may have changed"},
    };
    int minute = 15;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fake::SetNow(cli_test::Friday(20, minute++));  // past the meter's minute
        std::string page = row.page;
        fake::SetHttpResponder([page](const platform::HttpGet&) { return page; });
        platform::HttpFailure failure = row.failure;
        fake::SetHttpFailure([failure](const platform::HttpGet&) { return failure; });
        EXPECT_EQ(Run({"fetch", "DR1"}), cli::ExitFailed);
        std::string err = Err();
        EXPECT_EQ(err.rfind("sendora: DR1: ", 0), 0u) << err;
        EXPECT_NE(err.find(row.message), std::string::npos) << err;
        EXPECT_NE(err.find("(http://"), std::string::npos) << err;
        EXPECT_NE(err.find("/tv/listning.php?Periode=1&Dato=0&KanalID=3&"), std::string::npos) << err;
        EXPECT_LT(err.size(), 400u) << err;
        EXPECT_EQ(Out(), "DR1: no listing: " + folder_ + "\\Sendora\\DR1.txt\n");
        EXPECT_TRUE(std::filesystem::exists(CacheFile("DR1.txt")));
        // The meters' own downloads say the same.
        std::filesystem::remove(CacheFile("DR1.txt"));
        EXPECT_EQ(Run({"now", "DR1"}), cli::ExitFailed);
        EXPECT_NE(Err().find(row.message), std::string::npos) << Err();
    }
}
