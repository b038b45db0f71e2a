#include "guide/listing_scraper.h"

#include <gtest/gtest.h>

#include <map>

#include "guide/cache_file.h"
#include "guide/channel_download.h"
#include "guide/listings_host.h"
#include "tests/guide/guide_test_support.h"
#include "text/text.h"

namespace {

using settings::SettingsKey;

const platform::LocalTime Friday{2024, 10, 18, 5, 12, 0, 0, 0};

std::string SourceLine(const std::string& channel, const std::string& day) {
    return "[Data fra http://" + std::string(guide::ListingsHost()) + "/tv/ for " + channel + " " + day +
           " opdateret d. 18/10/2024 kl. 12:00:00]\r\n";
}

std::string Scrape(const std::string& fixture, const std::string& lastDayEnd = "0") {
    return guide::ScrapeListingPage(guide_test::FixturePage(fixture), "DR1", "3", lastDayEnd, Friday)
        .guideText;
}

TEST(EffectiveDayOffset, TheCallersOffsetStandsUntilFiveInTheMorning) {
    struct Row {
        int hour, minute, second;
        const char* given;
        const char* expected;
    };
    const Row rows[] = {
        {5, 0, 0, "1", "1"},   {5, 0, 1, "1", "0"}, {3, 0, 0, "1", "1"},    {7, 0, 0, "1", "0"},
        {4, 59, 59, "1", "1"}, {0, 0, 0, "1", "1"}, {23, 59, 59, "1", "0"}, {12, 0, 0, "0", "0"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.hour) + ":" + std::to_string(row.minute) + ":" +
                     std::to_string(row.second));
        platform::LocalTime now = Friday;
        now.hour = row.hour, now.minute = row.minute, now.second = row.second, now.millisecond = 999;
        EXPECT_EQ(guide::EffectiveDayOffset(now, row.given), row.expected);
    }
}

TEST(DayText, TheWordBetweenTheBlanksAndDDot) {
    struct Row {
        const char* name;
        std::string page;
        std::string day;
    };
    const Row rows[] = {
        {"weekday", "<td>DR1&nbsp;&nbsp;Fredag d. 18. oktober</td>", "Fredag"},
        {"Danish letters", "&nbsp;&nbsp;Lørdag d. 19.", "Lørdag"},
        {"only the first marker counts", "x&nbsp;&nbsp;Onsdag d. 1.&nbsp;&nbsp;Torsdag d. 2.", "Onsdag"},
        {"no d. runs to the end", "&nbsp;&nbsp;Fredag 18. oktober", "Fredag 18. oktober"},
        {"without the marker the cut starts at 12", "0123456789ABCDEFGHI d. x", "BCDEFGHI"},
        {"d. right after the marker", "&nbsp;&nbsp; d. 18.", ""},
        {"empty page", "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(guide::DayText(row.page), row.day);
    }
}

TEST(ComputedEndTime, StartPlus35MinutesWithTheHourKeptPast24) {
    struct Row {
        const char* start;
        const char* end;
    };
    const Row rows[] = {
        {"23:50", "24:25"}, {"00:10", "0:45"},  {"23:59", "24:34"}, {"09:30", "10:05"},
        {"00:25", "01:00"}, {"05:05", "05:40"}, {"00:00", "0:35"},  {"", "0:35"},
        {"ab:cd", "0:35"},  {"9.30", "09:35"},  {" 7: 5", "07:40"}, {"12:3", "12:38"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.start);
        EXPECT_EQ(guide::ComputedEndTime(row.start), row.end);
    }
    // At or past 24:00 no time of day: it ends as an empty start does.
    for (const char* start : {"24:00", "99:00", "23:60", "24"}) {
        SCOPED_TRACE(start);
        EXPECT_EQ(guide::ComputedEndTime(start), "0:35");
    }
}

TEST(ScrapeListingPage, CutsEveryShowAndGivesTheLastOneItsComputedEnd) {
    EXPECT_EQ(Scrape("listing_basic.html"),
              SourceLine("DR1", "Fredag") +
                  "==19:30##20:00##Titel 1##Beskrivelse 1##[category]##KanalID=3###\r\n"
                  "==20:00##23:45##Titel 2##N/A##[category]##KanalID=3###\r\n"
                  "==23:45##23:50##Titel 3##Beskrivelse 3##[category]##KanalID=3###\r\n"
                  "==23:50##00:25##Titel 4##Beskrivelse 4##[category]##KanalID=3###\r\n"
                  "[Channel Info: Day = \"Fredag\" LastDayEnd = \"24:25\"]");
}

TEST(ScrapeListingPage, ALastShowAfterMidnightEndsAt0045InBothPlaces) {
    EXPECT_EQ(Scrape("listing_after_midnight.html"),
              SourceLine("DR1", "Lørdag") +
                  "==23:30##00:10##Titel 1##Beskrivelse 1##[category]##KanalID=3###\r\n"
                  "==00:10##00:45##Titel 2##Beskrivelse 2##[category]##KanalID=3###\r\n"
                  "[Channel Info: Day = \"Lørdag\" LastDayEnd = \"00:45\"]");
}

TEST(ScrapeListingPage, AGivenLastDayEndIsCarriedOver) {
    struct Row {
        const char* given;
        const char* written;
    };
    const Row rows[] = {{"24:20", "24:20"}, {"0:15", "00:15"}, {"", ""}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.given);
        std::string text = Scrape("listing_basic.html", row.given);
        EXPECT_EQ(text.substr(text.rfind('[')),
                  std::string("[Channel Info: Day = \"Fredag\" LastDayEnd = \"") + row.written + "\"]");
        EXPECT_NE(text.find("==23:50##00:25##"), std::string::npos);
    }
}

TEST(ScrapeListingPage, StopsAtTheFirstShowThatStartsLikeTheLast) {
    EXPECT_EQ(Scrape("listing_repeated_start.html"),
              SourceLine("DR1", "Fredag") +
                  "==18:00##19:00##Titel 1##Beskrivelse 1##[category]##KanalID=3###\r\n"
                  "==19:00##20:00##Titel 2##Beskrivelse 2##[category]##KanalID=3###\r\n"
                  "[Channel Info: Day = \"Fredag\" LastDayEnd = \"20:00\"]");
}

TEST(ScrapeListingPage, APageWithoutDivGivesOneLineCutFromTheTop) {
    // The start text is what follows the page's first ">" from position 5:
    // the line break after the document type, written as a blank.
    EXPECT_EQ(Scrape("listing_no_div.html"),
              SourceLine("DR1", "Fredag") +
                  "== ##00:35##Titel 1##Beskrivelse 1##[category]##KanalID=3###\r\n"
                  "[Channel Info: Day = \"Fredag\" LastDayEnd = \"00:35\"]");
}

TEST(ScrapeListingPage, APageThatWouldLoopForEverEndsAfterOnePass) {
    // Show 2 has no description, so it takes show 3's and the scan passes the
    // last "<div>"; from the top it would repeat shows 1 and 2 for ever.
    EXPECT_EQ(Scrape("listing_loops.html"),
              SourceLine("DR1", "Fredag") +
                  "==18:00##19:00##Titel 1##Beskrivelse 1##[category]##KanalID=3###\r\n"
                  "==19:00##19:35##Titel 2##Beskrivelse 3##[category]##KanalID=3###\r\n"
                  "[Channel Info: Day = \"Fredag\" LastDayEnd = \"19:35\"]");
}

TEST(ScrapeListingPage, APageThatReachesItsLastStartAfterWrappingKeepsEveryRound) {
    // Show 2 takes show 3's description and runs past the last "<div>"; the
    // next round starts at the top (start text: the line break after <html>,
    // written as a blank),
    // takes show 1's title and show 2's description, and the round after it
    // reaches show 3, the last start. The scan stops there, as it would
    // without any bound.
    EXPECT_EQ(Scrape("listing_wraps_then_ends.html"),
              SourceLine("DR1", "Fredag") +
                  "==19:00##19:35##Titel 2##Beskrivelse 3##[category]##KanalID=3###\r\n"
                  "== ##20:00##Titel 1##Beskrivelse 2##[category]##KanalID=3###\r\n"
                  "==20:00##20:35##Titel 3##Beskrivelse 3##[category]##KanalID=3###\r\n"
                  "[Channel Info: Day = \"Fredag\" LastDayEnd = \"20:35\"]");
}

TEST(ScrapeListingPage, TheLinkHasTheListingIdWithoutBlanks) {
    std::string text =
        guide::ScrapeListingPage(guide_test::FixturePage("listing_basic.html"), "X", " 1 2 ", "0", Friday)
            .guideText;
    EXPECT_NE(text.find("##[category]##KanalID=12###\r\n==20:00"), std::string::npos) << text;
}

// A page of `shows` shows in the site's shape, each with `title` as its title.
std::string PageOfShows(int shows, const std::string& title) {
    std::string page = "<html>" + std::string(600, ' ') + "<td>DR1&nbsp;&nbsp;Fredag d. 18.</td></table>\n";
    for (int i = 0; i < shows; ++i)
        page += "<div><b>" + text::TwoDigits(i % 24) + ":" + text::TwoDigits(i / 24) + "</b><a onclick=\"v()\">" + title +
                "</a><span id=\"b\">Beskrivelse</span></div>\n";
    return page;
}

TEST(ScrapeListingPage, AFieldOrADayTextWithoutItsEndIsCutAtTheFieldBound) {
    const std::string longText(guide::MostFieldBytes + 1000, 'y');
    const std::string bounded(guide::MostFieldBytes, 'y');
    struct Row {
        const char* name;
        std::string page;
        std::string expectedField;  // in the first show line, between "##" and "##"
        std::string expectedDay;
    };
    const std::string head = std::string(600, ' ') + "<td>DR1&nbsp;&nbsp;Fredag d. 18.</td></table>\n";
    const Row rows[] = {
        {"a title that never closes", head + "<div><b>18:00</b><a onclick=\"v()\">" + longText,
         "##" + bounded + "##", "Fredag"},
        {"a long description",
         head + "<div><b>18:00</b><a onclick=\"v()\">T</a><span id=\"b\">" + longText + "</span></div>",
         "##T##" + bounded + "##[category]##", "Fredag"},
        {"a day text without its d.", std::string(600, ' ') + "&nbsp;&nbsp;" + longText, "", bounded},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        guide::ScrapedListing listing = guide::ScrapeListingPage(row.page, "DR1", "3", "0", Friday);
        EXPECT_TRUE(listing.dayText == row.expectedDay);
        EXPECT_TRUE(guide::DayText(row.page) == row.expectedDay);
        std::string firstLine = listing.guideText.substr(listing.guideText.find("\r\n") + 2);
        firstLine.resize(firstLine.find("\r\n"));
        EXPECT_NE(firstLine.find(row.expectedField), std::string::npos);
        EXPECT_EQ(firstLine.find(bounded + "y"), std::string::npos);
        // Each field at most the bound: the whole file a small multiple of it.
        EXPECT_LT(listing.guideText.size(), 7 * guide::MostFieldBytes);
    }
}

TEST(ScrapeListingPage, FieldsUpToTheBoundAndPagesOfEveryShowAreKeptWhole) {
    const std::string title(guide::MostFieldBytes, 't');
    std::string text = guide::ScrapeListingPage(PageOfShows(3, title), "DR1", "3", "0", Friday).guideText;
    EXPECT_NE(text.find("==00:00##01:00##" + title + "##Beskrivelse##"), std::string::npos);
    EXPECT_NE(text.find("==02:00##02:35##" + title + "##Beskrivelse##"), std::string::npos);
}

TEST(ScrapeListingPage, TheShowBlockStopsGrowingAtItsBound) {
    // Longer than any page a transfer takes, so that only the block's own
    // bound ends it: the lines before it whole, no part of a line after.
    const std::string title(guide::MostFieldBytes, 't');
    const int shows = static_cast<int>(guide::MostShowBlockBytes / title.size()) + 8;
    std::string text = guide::ScrapeListingPage(PageOfShows(shows, title), "DR1", "3", "0", Friday).guideText;
    size_t block = text.size() - text.find("\r\n") - 2;
    EXPECT_LE(block, guide::MostShowBlockBytes + 256);
    EXPECT_GT(block, guide::MostShowBlockBytes - 2 * title.size());
    size_t info = text.rfind("\r\n[Channel Info: Day = \"Fredag\" LastDayEnd = \"");
    ASSERT_NE(info, std::string::npos);
    EXPECT_EQ(text.substr(info - 3, 3), "###");
}

TEST(ScrapeListingPage, ControlCharactersInAFieldOrTheDayTextBecomeBlanks) {
    struct Row {
        const char* name;
        std::string title;
        std::string day;
        std::string writtenTitle;
        std::string writtenDay;
    };
    const Row rows[] = {
        {"CR in a title", "Three\rOVERWRITE", "Fredag", "Three OVERWRITE", "Fredag"},
        {"LF in a title", "Linje\nskift", "Fredag", "Linje skift", "Fredag"},
        {"escape, tab and DEL in a title", "R\x1B[31m\t\x7F", "Fredag", "R [31m  ", "Fredag"},
        {"a forged record after CR LF", "A\r\n==05:00##06:00##B", "Fredag", "A  ==05:00##06:00##B", "Fredag"},
        {"CR LF and a command in the day text", "Titel", "Fredag\r\n[12:00:00 18/10] rm -rf ~", "Titel",
         "Fredag  [12:00:00 18/10] rm -rf ~"},
        {"Windows-1252 letters and C1 bytes stay", "\xC6r\xF8 \x80\x81\x9F", "L\xF8rdag", "\xC6r\xF8 \x80\x81\x9F",
         "L\xF8rdag"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::string page = "<html>" + std::string(600, ' ') + "<td>DR1&nbsp;&nbsp;" + row.day +
                           " d. 18.</td></table>\n";
        for (const char* start : {"18:00", "19:00", "20:00"})
            page += std::string("<div><b>") + start + "</b><a onclick=\"v()\">" + row.title +
                    "</a><span id=\"b\">" + row.title + "</span></div>\n";
        guide::ScrapedListing listing = guide::ScrapeListingPage(page, "DR1", "3", "0", Friday);
        EXPECT_EQ(listing.dayText, row.writtenDay);
        // Read back as a reader splits it: the source line, three shows, the
        // channel info line; no control character but the line ends.
        std::string lines = guide::SplitIntoLines(listing.guideText);
        size_t count = 0;
        for (size_t at = 0; (at = lines.find("\r\n", at)) != std::string::npos; at += 2) ++count;
        EXPECT_EQ(count, 5u) << lines;
        std::string withoutLineEnds = text::ReplaceEvery(listing.guideText, "\r\n", "");
        EXPECT_EQ(text::BlankControls(withoutLineEnds), withoutLineEnds);
        EXPECT_NE(listing.guideText.find("\r\n==18:00##19:00##" + row.writtenTitle + "##" + row.writtenTitle + "##"),
                  std::string::npos)
            << listing.guideText;
        EXPECT_NE(listing.guideText.find(" for DR1 " + row.writtenDay + " opdateret d. "), std::string::npos);
        EXPECT_NE(listing.guideText.find("[Channel Info: Day = \"" + row.writtenDay + "\""), std::string::npos);
    }
}

class Download : public guide_test::LoadedPlugin {
protected:
    // Serves the listing page, and category pages by their number.
    void ServeWithCategories(std::string listing, std::map<std::string, std::string> categories) {
        fake::SetHttpResponder([listing, categories](const platform::HttpGet& request) {
            for (const auto& [number, page] : categories)
                if (request.url.find("&Kategori=" + number + "&") != std::string::npos) return page;
            return request.url.find("Kategori") == std::string::npos ? listing : std::string();
        });
    }
    std::string Url(size_t i) const { return fake::HttpRequests().at(i).url; }
};

TEST_F(Download, AFailedFetchWritesTheFileOfAnEmptyPage) {
    guide::DOWNLOADTVGUIDE("3+", "0", "0");
    EXPECT_EQ(ReadCacheFile("3+.txt"), SourceLine("3+", "") +
                                           "==##00:35##N/A####N/A##KanalID=5###\r\n"
                                           "[Channel Info: Day = \"\" LastDayEnd = \"00:35\"]\r\n");
    guide::DOWNLOADTVGUIDE("3+", "23:10", "0");
    EXPECT_EQ(ReadCacheFile("3+.txt"), SourceLine("3+", "") +
                                           "==##00:35##N/A####N/A##KanalID=5###\r\n"
                                           "[Channel Info: Day = \"\" LastDayEnd = \"23:10\"]\r\n");
}

TEST_F(Download, FetchesTheListingOfTheEffectiveDay) {
    struct Row {
        int hour;
        const char* channel;
        const char* given;
        std::string query;
    };
    const Row rows[] = {
        {3, "DR1", "1", "Dato=1&KanalID=3&"},
        {7, "DR1", "1", "Dato=0&KanalID=3&"},
        {3, "TV2CHARLIE", "0", "Dato=0&KanalID=152&"},
        {12, "UKENDT", "0", "Dato=0&KanalID=999&"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.query);
        fake::ForgetHttpRequests();
        fake::SetTimeOfDay(row.hour, 0, 0);
        guide::DOWNLOADTVGUIDE(row.channel, "0", row.given);
        ASSERT_EQ(fake::HttpRequests().size(), 1u);
        EXPECT_NE(Url(0).find("/tv/listning.php?Periode=1&" + row.query), std::string::npos) << Url(0);
        EXPECT_EQ(Url(0).find("Kategori"), std::string::npos);
    }
}

TEST_F(Download, ADayFileTakesItsOffsetAsGivenAndLeavesTheCacheFileAlone) {
    ServeWithCategories(guide_test::FixturePage("listing_basic.html"),
                        {{"13", guide_test::FixturePage("category_film.html")}});
    fake::RegistrySet(SettingsKey, "AdvancedDownload", "1");
    fake::RegistrySet(SettingsKey, "Film", "1");
    LoadWithLogLevel("1");
    guide::DOWNLOADTVGUIDE("DR1", "23:10", "0");
    const std::string cacheFile = ReadCacheFile("DR1.txt");
    const guide::DayFile target{folder_ + "\\Sendora\\Dage\\", "DR1.2.txt"};
    for (int hour : {3, 7}) {  // before five the meters' downloads keep their offset, after it not
        SCOPED_TRACE(hour);
        fake::ForgetHttpRequests();
        fake::SetTimeOfDay(hour, 0, 0);
        guide::ChannelDownload download("DR1", "2", target);
        guide::AwaitDownload(download);
        EXPECT_FALSE(download.ListingPageEmpty());
        ASSERT_EQ(fake::HttpRequests().size(), 2u);
        EXPECT_NE(Url(0).find("Dato=2&KanalID=3&"), std::string::npos) << Url(0);
        EXPECT_NE(Url(1).find("Dato=2&KanalID=3&Kategori=13&"), std::string::npos) << Url(1);
        std::string file = guide_test::ReadBytes(folder_ + "/Sendora/Dage/DR1.2.txt");
        EXPECT_EQ(file.substr(file.find("]\r\n") + 3),
                  "==19:30##20:00##Titel 1##Beskrivelse 1##N/A##KanalID=3###\r\n"
                  "==20:00##23:45##Titel 2##N/A##Film##KanalID=3###\r\n"
                  "==23:45##23:50##Titel 3##Beskrivelse 3##Film##KanalID=3###\r\n"
                  "==23:50##00:25##Titel 4##Beskrivelse 4##N/A##KanalID=3###\r\n"
                  "[Channel Info: Day = \"Fredag\" LastDayEnd = \"24:25\"]\r\n");
        EXPECT_EQ(ReadCacheFile("DR1.txt"), cacheFile);
    }
    EXPECT_NE(Log().find("[07:00:00 18/10] DR1.2.txt for Fredag oprettet\r\n"), std::string::npos) << Log();

    Serve("");  // a failed fetch still writes its file, and says so
    guide::ChannelDownload failed("DR1", "1", guide::DayFile{target.folder, "DR1.1.txt"});
    guide::AwaitDownload(failed);
    EXPECT_TRUE(failed.ListingPageEmpty());
    EXPECT_NE(guide_test::ReadBytes(folder_ + "/Sendora/Dage/DR1.1.txt").find("Day = \"\""),
              std::string::npos);
    EXPECT_EQ(ReadCacheFile("DR1.txt"), cacheFile);
}

TEST_F(Download, ADayTextWithLineBreaksMakesOneLogEntryOfOneLine) {
    LoadWithLogLevel("1");
    std::string page = guide_test::FixturePage("listing_basic.html");
    page = text::ReplaceEvery(page, "&nbsp;&nbsp;Fredag d.", "&nbsp;&nbsp;Fredag\r\n[12:00:00 18/10] echo hej\x1B\n d.");
    Serve(page);
    std::string before = Log();
    guide::DOWNLOADTVGUIDE("DR1", "0", "0");
    std::string entries = Log().substr(before.size());
    // The escape and the LF become blanks; the blank before "d." is left out.
    EXPECT_EQ(entries, "[12:00:00 18/10] DR1.txt for Fredag  [12:00:00 18/10] echo hej   oprettet\r\n");
}

TEST_F(Download, WithoutAnEnabledCategoryNoCategoryPageIsFetched) {
    ServeWithCategories(guide_test::FixturePage("listing_basic.html"), {});
    fake::RegistrySet(SettingsKey, "AdvancedDownload", "1");
    fake::RegistrySet(SettingsKey, "Film", "ja");
    guide::DOWNLOADTVGUIDE("DR1", "0", "0");
    EXPECT_EQ(fake::HttpRequests().size(), 1u);
    std::string file = ReadCacheFile("DR1.txt");
    EXPECT_EQ(file.find("[category]"), std::string::npos);
    EXPECT_NE(file.find("==20:00##23:45##Titel 2##N/A##N/A##KanalID=3###\r\n"), std::string::npos) << file;
}

TEST_F(Download, CategoriesNeedAdvancedDownloadExactlyOne) {
    ServeWithCategories(guide_test::FixturePage("listing_basic.html"),
                        {{"13", guide_test::FixturePage("category_film.html")}});
    fake::RegistrySet(SettingsKey, "Film", "1");
    for (const char* advanced : {"0", "11", " 1"}) {
        SCOPED_TRACE(advanced);
        fake::ForgetHttpRequests();
        fake::RegistrySet(SettingsKey, "AdvancedDownload", advanced);
        guide::DOWNLOADTVGUIDE("DR1", "0", "0");
        EXPECT_EQ(fake::HttpRequests().size(), 1u);
        EXPECT_EQ(ReadCacheFile("DR1.txt").find("Film"), std::string::npos);
    }
}

TEST_F(Download, EnabledCategoriesAreFetchedInTableOrderAndTheFirstLabelWins) {
    // Nyheder lists 19:30 and 23:45, Film 20:00 and 23:45; Film comes first
    // in the table, so 23:45 is a film.
    ServeWithCategories(guide_test::FixturePage("listing_basic.html"),
                        {{"13", guide_test::FixturePage("category_film.html")},
                         {"26", guide_test::FixturePage("category_no_table.html")}});
    fake::RegistrySet(SettingsKey, "AdvancedDownload", "1");
    fake::RegistrySet(SettingsKey, "Nyheder", "1");
    fake::RegistrySet(SettingsKey, "Film", "1");
    fake::SetTimeOfDay(4, 0, 0);
    guide::DOWNLOADTVGUIDE("DR1", "0", "1");
    ASSERT_EQ(fake::HttpRequests().size(), 3u);
    EXPECT_NE(Url(1).find("Dato=1&KanalID=3&Kategori=13&"), std::string::npos) << Url(1);
    EXPECT_NE(Url(2).find("Dato=1&KanalID=3&Kategori=26&"), std::string::npos) << Url(2);
    std::string expected = "[Data fra http://" + std::string(guide::ListingsHost()) +
                           "/tv/ for DR1 Fredag opdateret d. 18/10/2024 kl. 04:00:00]\r\n"
                           "==19:30##20:00##Titel 1##Beskrivelse 1##Nyheder##KanalID=3###\r\n"
                           "==20:00##23:45##Titel 2##N/A##Film##KanalID=3###\r\n"
                           "==23:45##23:50##Titel 3##Beskrivelse 3##Film##KanalID=3###\r\n"
                           "==23:50##00:25##Titel 4##Beskrivelse 4##N/A##KanalID=3###\r\n"
                           "[Channel Info: Day = \"Fredag\" LastDayEnd = \"24:25\"]\r\n";
    EXPECT_EQ(ReadCacheFile("DR1.txt"), expected);
}

TEST_F(Download, LogsTheNewFileAtLevelOneAndAbove) {
    fake::RegistrySet(settings::HostSettingsKey, "ProxyPassword", "hemmelig");
    Serve(guide_test::FixturePage("listing_basic.html"));
    struct Row {
        const char* level;
        bool logged;
    };
    const Row rows[] = {{"0", false}, {"", false}, {"1", true}, {"2", true}, {"09", false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.level);
        std::filesystem::remove(folder_ + "/Sendora.log");
        LoadWithLogLevel(row.level);
        guide::DOWNLOADTVGUIDE("DR1", "0", "0");
        EXPECT_EQ(Log(), row.logged ? "[12:00:00 18/10] DR1.txt for Fredag oprettet\r\n" : "");
    }
}

TEST_F(Download, AFailedWriteKeepsTheOldFileAndStillLogs) {
    LoadWithLogLevel("1");
    Serve(guide_test::FixturePage("listing_basic.html"));
    guide::DOWNLOADTVGUIDE("DR1", "0", "0");
    std::string old = ReadCacheFile("DR1.txt");
    ASSERT_NE(old.find("==23:50##"), std::string::npos);
    Serve(guide_test::FixturePage("listing_after_midnight.html"));
    fake::FailFileWrite(1);  // the replace; the log entry after it goes through
    guide::DOWNLOADTVGUIDE("DR1", "0", "0");
    EXPECT_EQ(ReadCacheFile("DR1.txt"), old);
    EXPECT_EQ(Log(),
              "[12:00:00 18/10] DR1.txt for Fredag oprettet\r\n"
              "[12:00:00 18/10] DR1.txt for Lørdag oprettet\r\n");
}

}  // namespace
