#include "cli/guide_command.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "cli/command_support.h"
#include "cli/output.h"
#include "cli_test_support.h"
#include "platform/fake/fakes.h"

namespace {

TEST(DisplayWidth, DanishLettersOneColumnWideCharactersTwo) {
    struct Row {
        const char* name;
        std::string utf8;
        int columns;
        int cutTo;
        std::string cut;
    };
    const Row rows[] = {
        {"ASCII", "Sporten", 7, 5, "Spor\xE2\x80\xA6"},
        {"Danish letters", "\xC3\x86r\xC3\xB8 \xC3\xA5", 5, 4, "\xC3\x86r\xC3\xB8\xE2\x80\xA6"},
        {"fits as it is", "\xC3\x86r\xC3\xB8", 3, 3, "\xC3\x86r\xC3\xB8"},
        {"wide characters", "\xE6\x97\xA5\xE6\x9C\xAC\xE3\x81\xAE\xE6\x97\x85", 8, 5,
         "\xE6\x97\xA5\xE6\x9C\xAC\xE2\x80\xA6"},  // a wide one never half cut
        {"combining mark", "e\xCC\x81t\xC3\xA9", 3, 3, "e\xCC\x81t\xC3\xA9"},
        {"emoji", "TV \xF0\x9F\x93\xBA!", 6, 4, "TV \xE2\x80\xA6"},
        {"nothing left", "Sporten", 7, 0, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(cli::DisplayWidth(row.utf8), row.columns);
        std::string cut = cli::CutToWidth(row.utf8, row.cutTo);
        EXPECT_EQ(cut, row.cut);
        EXPECT_LE(cli::DisplayWidth(cut), row.cutTo);
    }
}

TEST(ListingDayMoment, EarlyHoursAreTheNightAfterTheListingDay) {
    struct Row {
        const char* name;
        platform::LocalTime now;
        const char* at;
        int day, weekday, hour;
    };
    const Row rows[] = {
        {"evening of the day", {2024, 10, 18, 5, 12, 0, 0, 0}, "21:30", 18, 5, 21},
        {"the night after", {2024, 10, 18, 5, 12, 0, 0, 0}, "01:15", 19, 6, 1},
        {"now past midnight, an evening asked", {2024, 10, 19, 6, 2, 0, 0, 0}, "21:30", 18, 5, 21},
        {"now past midnight, the night asked", {2024, 10, 19, 6, 2, 0, 0, 0}, "04:59", 19, 6, 4},
        {"05:00 begins the day", {2024, 10, 18, 5, 5, 0, 0, 0}, "05:00", 18, 5, 5},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        platform::LocalTime moment = cli::ListingDayMoment(row.now, row.at);
        EXPECT_EQ(moment.day, row.day);
        EXPECT_EQ(moment.weekday, row.weekday);
        EXPECT_EQ(moment.hour, row.hour);
    }
}

std::vector<cli::GuideRow> SampleRows() {
    return {
        {"DR1", true, "20:00", "21:30", "Vejret \xC3\xB8st for Storeb\xC3\xA6lt", 45, {"21:30 Hjem & have"}},
        {"TV2\xC3\x98ST", false, "", "", "Ingen Nuv\xC3\xA6rende Udsendelse", 0, {}},
        {"DR2",
         true,
         "19:00",
         "23:00",
         "\xE6\x97\xA5\xE6\x9C\xAC\xE3\x81\xAE\xE6\x97\x85",
         100,
         {"23:00 Sporten"}}};
}

TEST(GuideTable, AsWideAsItIsWithoutAWidth) {
    EXPECT_EQ(cli::GuideTable(SampleRows(), 0, false),
              "DR1     20:00\xE2\x80\x93"
              "21:30  Vejret \xC3\xB8st for Storeb\xC3\xA6lt    [#########-----------]  45%"
              "  21:30 Hjem & have\n"
              "TV2\xC3\x98ST               Ingen Nuv\xC3\xA6rende Udsendelse  [--------------------]\n"
              "DR2     19:00\xE2\x80\x93"
              "23:00  \xE6\x97\xA5\xE6\x9C\xAC\xE3\x81\xAE\xE6\x97\x85"
              "                    [####################] 100%  23:00 Sporten\n");
}

TEST(GuideTable, FitsTheWidthAndColoursOnlyWhenAsked) {
    for (int columns : {60, 72, 100}) {
        SCOPED_TRACE(columns);
        std::string table = cli::GuideTable(SampleRows(), columns, false);
        size_t start = 0;
        for (size_t end; (end = table.find('\n', start)) != std::string::npos; start = end + 1)
            EXPECT_LE(cli::DisplayWidth(table.substr(start, end - start)), columns) << table;
        EXPECT_EQ(table.find('\x1B'), std::string::npos);
    }
    std::string narrow = cli::GuideTable(SampleRows(), 60, false);
    EXPECT_NE(narrow.find("Vejret \xC3\xB8s\xE2\x80\xA6  ["), std::string::npos) << narrow;  // cut with "…"
    std::string coloured = cli::GuideTable(SampleRows(), 100, true);
    EXPECT_NE(coloured.find("\x1B[1mDR1"), std::string::npos);
    EXPECT_NE(coloured.find("[\x1B[32m#########\x1B[0m-----------]"), std::string::npos) << coloured;
}

// A start or end that is no time of day shows as "N/A" in the five columns
// of a time: no escape sequence a page puts there reaches the terminal, and
// no long one widens the row.
TEST(GuideTable, AStartOrEndThatIsNoTimeShowsAsNotAvailable) {
    struct Row {
        const char* name;
        std::string start, end;
        const char* shownStart;
        const char* shownEnd;
    };
    const std::string csi = "\x9B";
    const Row rows[] = {
        {"two hour digits", "18:30", "19:05", "18:30", "19:05"},
        {"one hour digit", "8:30", "9:05", " 8:30", " 9:05"},
        {"8-bit CSI after the time", "18:30" + csi + "1;1HFAKE" + csi + "K", "19:00", "  N/A", "19:00"},
        {"CSI as UTF-8", "18:30", "19:00\xC2" + csi + "2J", "18:30", "  N/A"},
        {"ESC", "\x1B]0;x\x07", "19:00", "  N/A", "19:00"},
        {"past the day's hours", "99:00", "24:00", "  N/A", "  N/A"},
        {"a long start", std::string(300, '1'), "19:00", "  N/A", "19:00"},
        {"blank", "", "N/A", "  N/A", "  N/A"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<cli::GuideRow> table = {{"DR1", true, row.start, row.end, "Fodbold", 50, {}}};
        std::string times = std::string(row.shownStart) + "\xE2\x80\x93" + row.shownEnd;
        EXPECT_EQ(cli::GuideTable(table, 80, false),
                  "DR1  " + times + "  Fodbold  [##########----------]  50%\n");
    }
}

class GuideTest : public cli_test::CommandTest {};

TEST_F(GuideTest, OneRowAChannelFromTheSettingOrTheArguments) {
    // listing_basic.html at 20:15: "Titel 2" 20:00-23:45 is on, then "Titel 3".
    EXPECT_EQ(Run({"config", "Channels", " dr1 ,,TV2"}), cli::ExitAnswer);
    EXPECT_EQ(Run({"guide"}), cli::ExitAnswer) << Err();
    EXPECT_EQ(Out(),
              "DR1  20:00\xE2\x80\x93"
              "23:45  Titel 2  [#-------------------]   7%  23:45 Titel 3\n"
              "TV2  20:00\xE2\x80\x93"
              "23:45  Titel 2  [#-------------------]   7%  23:45 Titel 3\n");
    EXPECT_EQ(Run({"guide", "DR2", "--next", "0", "--at", "23:46"}), cli::ExitAnswer) << Err();
    EXPECT_EQ(Out(),
              "DR2  23:45\xE2\x80\x93"
              "23:50  Titel 3  [####----------------]  20%\n");
    EXPECT_EQ(Run({"guide", "UKENDT", "DR2"}), cli::ExitFailed);
    EXPECT_NE(Err().find("no channel \"UKENDT\""), std::string::npos);
}

TEST_F(GuideTest, MissingListingsAreDownloadedFourAtATime) {
    int most = 0;
    fake::SetHttpDelay([&most](const platform::HttpGet&) {
        most = std::max(most, fake::TransfersUnderWay());
        return 250;
    });
    EXPECT_EQ(Run({"guide", "DR1", "DR2", "TV2", "TV3", "TV2ZULU", "TV2CHARLIE"}), cli::ExitAnswer) << Err();
    EXPECT_EQ(fake::HttpRequests().size(), 6u);  // each once: the meters then find the files
    EXPECT_EQ(most, 4);
    std::string out = Out();
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 6);
}

}  // namespace
