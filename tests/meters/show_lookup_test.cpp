#include "meters/show_lookup.h"

#include <gtest/gtest.h>

#include <climits>
#include <tuple>
#include <utility>

#include "guide/guide_text_table.h"
#include "meters/listing_day.h"
#include "tests/meters/meter_test_support.h"
#include "text/danish_weekdays.h"
#include "text/text.h"

namespace {

using namespace meters_test;

meters::LookupResult LookUp(int32_t listingId, const std::string& channelKey, int32_t n,
                            const std::string& showTemplate, const platform::LocalTime& now) {
    guide::CallWait wait;
    return meters::LookUpShow(listingId, channelKey, n, showTemplate, now, wait);
}

TEST(TimeFigures, CountMinutesAcrossMidnightAndRoundPercentagesHalfToEven) {
    struct Row {
        const char* name;
        const char* start;
        const char* end;
        const char* now;
        double total, gone, left;
        int percentGone, percentLeft;
    };
    const Row rows[] = {
        {"across midnight, after midnight", "23:30", "00:45", "00:20", 75, 50, 25, 67, 33},
        {"across midnight, before midnight", "23:30", "00:45", "23:40", 75, 10, 65, 13, 87},
        {"12.5 % rounds to 12", "10:00", "10:08", "10:01", 8, 1, 7, 12, 88},
        {"37.5 % rounds to 38", "10:00", "10:08", "10:03", 8, 3, 5, 38, 62},
        {"start equals end", "12:00", "12:00", "12:00", 0, 0, 0, 0, 0},
        {"a later show has only its length", "21:00", "22:00", "20:15", 60, 0, 0, 0, 0},
        {"an end of N/A gives a negative total", "23:50", "N/A", "23:55", -1430, 0, 0, 0, 100},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        meters::TimeFigures figures = meters::ComputeTimeFigures(row.start, row.end, row.now);
        EXPECT_EQ(figures.total, row.total);
        EXPECT_EQ(figures.gone, row.gone);
        EXPECT_EQ(figures.left, row.left);
        EXPECT_EQ(figures.percentGone, row.percentGone);
        EXPECT_EQ(figures.percentLeft, row.percentLeft);
    }
}

// The figures of times of every shape against the rule read off the text
// primitives: characters 1-2 and 4-5 read as leading numbers.
TEST(TimeFigures, TimesOfAnyShapeReadAsTheirLeadingNumbers) {
    auto reference = [](std::string_view start, std::string_view end, std::string_view now) {
        auto read = [](std::string_view t) {
            std::string_view minutes = t.size() >= 4 ? t.substr(3, 2) : std::string_view();
            return std::pair{text::ReadLeadingNumber(t.substr(0, 2)), text::ReadLeadingNumber(minutes)};
        };
        auto [ah, am] = read(start);
        auto [bh, bm] = read(end);
        auto [nh, nm] = read(now);
        if (text::Later(start, end)) bh += 24;
        if (text::Later(start, now)) nh += 24;
        return std::tuple{(bh - ah) * 60 - am + bm, (nh - ah) * 60 - am + nm, (bh - nh) * 60 - nm + bm};
    };
    const char* const times[] = {"20:15", "9:30",  " 9:30", "09:3",  "1a:30", "12:3x", "12:30:45", "+1:30",
                                 "1.5:3", "23:59", "24:00", "",      "7",     "00:00", "12345",    "-1:-5"};
    for (const char* start : times)
        for (const char* end : times)
            for (const char* now : {"20:15", "00:05", "12:34", "9:5", ""}) {
                SCOPED_TRACE(::testing::Message() << start << " " << end << " " << now);
                meters::TimeFigures figures = meters::ComputeTimeFigures(start, end, now);
                auto [total, gone, left] = reference(start, end, now);
                EXPECT_EQ(figures.total, total);
                EXPECT_EQ(figures.gone, gone > total || gone < 0 ? 0 : gone);
                EXPECT_EQ(figures.left, left > total || left < 0 ? 0 : left);
            }
}

class ShowLookup : public MeterTest {
protected:
    // The start of the show found, or "none".
    std::string FoundStart(const std::vector<Show>& shows, const platform::LocalTime& now, int32_t n,
                           const std::string& lastDayEnd = "24:20") {
        guide::SetGuideText(1,
                            GuideText(shows, std::string(text::DanishWeekdayName(now.weekday)), lastDayEnd));
        meters::LookupResult result = LookUp(1, "TV2", n, "%start", now);
        return result.found ? std::string(result.show.start) : "none";
    }
};

TEST_F(ShowLookup, FindsTheShowOnNowOrTheNthAfterIt) {
    const std::vector<Show> touching = {
        {"14:00", "14:30", "A"}, {"14:30", "15:00", "B"}, {"15:00", "16:00", "C"}};
    const std::vector<Show> gap = {{"13:00", "14:00", "A"}, {"14:10", "15:00", "B"}, {"15:00", "16:00", "C"}};
    struct Row {
        const char* name;
        const std::vector<Show>* shows;
        int hour, minute;
        int32_t n;
        const char* start;
    };
    const Row rows[] = {
        {"two shows on now: the later wins", &touching, 14, 30, 0, "14:30"},
        {"the next show", &touching, 14, 15, 1, "14:30"},
        {"two places on", &touching, 14, 15, 2, "15:00"},
        {"beyond the last show", &touching, 14, 15, 3, "none"},
        {"n = 1 while the last show is on", &touching, 15, 30, 1, "none"},
        {"n = -1", &touching, 14, 15, -1, "none"},
        {"the largest n", &touching, 14, 15, INT_MAX, "none"},
        {"in a gap n = 0 finds none", &gap, 14, 5, 0, "none"},
        {"in a gap n = 1 finds the show after it", &gap, 14, 5, 1, "14:10"},
        {"in a gap n = 2", &gap, 14, 5, 2, "15:00"},
        {"in a gap n = 3", &gap, 14, 5, 3, "none"},
        {"before the first show n = 1", &gap, 12, 0, 1, "13:00"},
        {"after the last show", &gap, 16, 30, 0, "none"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(FoundStart(*row.shows, At(Friday, row.hour, row.minute), row.n), row.start);
    }
}

TEST_F(ShowLookup, AShowAcrossMidnightIsOnBeforeAndAfterMidnight) {
    const std::string text = GuideText(
        {{"21:00", "23:30", "Før"}, {"23:30", "00:45", "Natfilm", "Om natten", "Film"}}, "Fredag", "24:20");
    struct Row {
        platform::LocalTime now;
        double gone, left;
        int percentGone, percentLeft;
    };
    const Row rows[] = {{At(Saturday, 0, 20), 50, 25, 67, 33}, {At(Friday, 23, 40), 10, 65, 13, 87}};
    for (const Row& row : rows) {
        SCOPED_TRACE(meters::ClockText(row.now));
        guide::SetGuideText(1, text);
        meters::LookupResult result = LookUp(1, "TV2", 0, "%program", row.now);
        ASSERT_TRUE(result.found);
        EXPECT_EQ(result.show.start, "23:30");
        EXPECT_EQ(result.show.end, "00:45");
        EXPECT_EQ(result.show.title, "Natfilm");
        EXPECT_EQ(result.show.description, "Om natten");
        EXPECT_EQ(result.show.category, "Film");
        EXPECT_EQ(result.figures.total, 75);
        EXPECT_EQ(result.figures.gone, row.gone);
        EXPECT_EQ(result.figures.left, row.left);
        EXPECT_EQ(result.figures.percentGone, row.percentGone);
        EXPECT_EQ(result.figures.percentLeft, row.percentLeft);
    }
    EXPECT_TRUE(fake::HttpRequests().empty());
}

TEST_F(ShowLookup, SameDayMatchingIsOffInTheEarlyMorning) {
    // The cached day's last show runs 03:00 to 05:00; the previous day ended 02:30.
    const std::vector<Show> shows = {
        {"06:00", "12:00", "Morgen"}, {"12:00", "03:00", "Lang"}, {"03:00", "05:00", "Nat"}};
    EXPECT_EQ(FoundStart(shows, At(Friday, 4, 0), 0, "02:30"), "none");
    EXPECT_EQ(FoundStart(shows, At(Friday, 4, 0), 1, "02:30"), "06:00");
    EXPECT_EQ(FoundStart(shows, At(Friday, 4, 0), 0, "24:20"), "03:00");
}

TEST_F(ShowLookup, TheNightsOfTheClockChangesAnswerFromTheirTexts) {
    // Saturday's listing on the night summer time ends, the hour from 02:00
    // to 03:00 shown twice (a show from 02:40 to 02:15 spans the set-back),
    // and on the night it begins, the same hour skipped. The figures come
    // from the HH:MM texts: past 03:00 they count the skipped hour, and in
    // the repeated hour a time stands for both passes (the later show wins).
    const std::string fallBack = GuideText({{"21:00", "23:00", "Lørdagsfilm"},
                                            {"23:00", "01:30", "Koncert"},
                                            {"01:30", "02:40", "Nattevagt"},
                                            {"02:40", "02:15", "Tiden går baglæns"},
                                            {"02:15", "02:50", "Anden gang"},
                                            {"02:50", "03:30", "Vintertid"}},
                                           "Lørdag", "03:30");
    const std::string springForward = GuideText({{"22:00", "01:30", "Sen lørdag"},
                                                 {"01:30", "02:30", "Natradio"},
                                                 {"02:30", "04:00", "Sommertid"},
                                                 {"04:00", "06:00", "Testbillede"}},
                                                "Lørdag", "06:00");
    struct Row {
        const char* name;
        const std::string& text;
        platform::LocalTime now;
        const char* title;  // "" for none
        double total, gone;
        int percentGone;
        size_t downloads;
    };
    const Row rows[] = {
        {"summer time ends: Saturday evening", fallBack, At(Saturday, 22, 0), "Lørdagsfilm", 120, 60, 50, 0},
        {"summer time ends: across midnight", fallBack, At(Sunday, 0, 30), "Koncert", 150, 90, 60, 0},
        {"summer time ends: 02:10", fallBack, At(Sunday, 2, 10), "Nattevagt", 70, 40, 57, 0},
        {"summer time ends: 02:20", fallBack, At(Sunday, 2, 20), "Anden gang", 35, 5, 14, 0},
        {"summer time ends: 02:45", fallBack, At(Sunday, 2, 45), "Anden gang", 35, 30, 86, 0},
        {"summer time ends: 03:00", fallBack, At(Sunday, 3, 0), "Vintertid", 40, 10, 25, 0},
        {"summer time ends: the day is over", fallBack, At(Sunday, 3, 31), "", 0, 0, 0, 1},
        {"summer time begins: Saturday evening", springForward, At(Saturday, 23, 0), "Sen lørdag", 210, 60, 29, 0},
        {"summer time begins: 01:45", springForward, At(Sunday, 1, 45), "Natradio", 60, 15, 25, 0},
        {"summer time begins: 03:00, a minute after 01:59", springForward, At(Sunday, 3, 0), "Sommertid", 90, 30,
         33, 0},
        {"summer time begins: 03:30", springForward, At(Sunday, 3, 30), "Sommertid", 90, 60, 67, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Load("0");
        guide::SetGuideText(1, row.text);
        fake::SetNow(row.now);
        meters::LookupResult result = LookUp(1, "TV2", 0, "%program", row.now);
        EXPECT_EQ(result.found ? result.show.title : "", row.title);
        EXPECT_EQ(result.figures.total, row.total);
        EXPECT_EQ(result.figures.gone, row.gone);
        EXPECT_EQ(result.figures.percentGone, row.percentGone);
        EXPECT_EQ(fake::HttpRequests().size(), row.downloads);
    }
}

TEST_F(ShowLookup, RecordsAreCutAtTheirSeparators) {
    // A start of other length than five: the scan reads fixed places, the
    // fields follow the separators.
    guide::SetGuideText(1,
        "==9:00##21:00##Kort##N/A##N/A##KanalID=1###\r\n"
        "[Channel Info: Day = \"Fredag\" LastDayEnd = \"24:20\"]\r\n");
    meters::LookupResult result = LookUp(1, "TV2", 1, "%start", At(Friday, 20, 0));
    ASSERT_TRUE(result.found);
    EXPECT_EQ(result.show.start, "9:00");
    EXPECT_EQ(result.show.end, "21:00");
    EXPECT_EQ(result.show.title, "Kort");
}

// Saturday's listing, whose last show ends at 00:20 on Sunday.
class NextListingDay : public ShowLookup {
protected:
    void PutSaturday() {
        guide::SetGuideText(1,
            GuideText({{"20:00", "23:50", "Lørdagsfilm"}, {"23:50", "00:20", "Sidst"}}, "Lørdag", "00:30"));
    }
};

TEST_F(NextListingDay, IsDownloadedOnceTheCachedDayIsOverForTheMeterShowingTheTitleNow) {
    struct Row {
        const char* name;
        int hour, minute;
        int32_t n;
        const char* showTemplate;
        size_t downloads;
    };
    const Row rows[] = {
        {"Sunday 00:10, the cached day still runs", 0, 10, 0, "%program", 0},
        {"Sunday 00:30, the cached day is over", 0, 30, 0, "%program", 1},
        {"over, but the meter shows the next show", 0, 30, 1, "%program", 0},
        {"over, but the template shows no title", 0, 30, 0, "%start %slut", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Load("0");
        PutSaturday();
        fake::SetNow(At(Sunday, row.hour, row.minute));
        LookUp(1, "TV2", row.n, row.showTemplate, At(Sunday, row.hour, row.minute));
        ASSERT_EQ(fake::HttpRequests().size(), row.downloads);
        if (row.downloads == 0) continue;
        EXPECT_NE(fake::HttpRequests()[0].url.find("Dato=1&"), std::string::npos)
            << fake::HttpRequests()[0].url;
        EXPECT_NE(fake::HttpRequests()[0].url.find("KanalID=1&"), std::string::npos);
        // The new file carries the old last-day end and is loaded at once.
        EXPECT_NE(guide::GuideTextAt(1).find("LastDayEnd = \"00:30\""), std::string::npos)
            << guide::GuideTextAt(1);
        EXPECT_EQ(guide::GuideTextAt(1).find("Lørdag"), std::string::npos);
    }
}

TEST_F(NextListingDay, AnOldFileIsJudgedByItsWeekdayAlone) {
    // The lookup knows weekday names and times of day, no dates: a file of
    // the same weekday a week earlier is taken for today's, and a file two
    // days old is over, before its last end as after it.
    const std::string weekOld =
        GuideText({{"06:00", "20:00", "Sidste fredag"}, {"20:00", "05:00", "Nat"}}, "Fredag", "05:00");
    const std::string twoDaysOld = GuideText(
        {{"05:00", "23:00", "Onsdagsfilm"}, {"23:00", "01:00", "Nat"}, {"01:00", "05:00", "Natprogram"}}, "Onsdag",
        "05:00");
    struct Row {
        const char* name;
        const std::string& text;
        platform::LocalTime now;
        const char* title;  // "" for none
        const char* dato;   // the day offset downloaded, "" for no download
    };
    const Row rows[] = {
        {"a week old, the same weekday", weekOld, At(Friday, 19, 0), "Sidste fredag", ""},
        {"two days old, before its last end", twoDaysOld, At(Friday, 3, 0), "", "1"},
        {"two days old, at its last end", twoDaysOld, At(Friday, 5, 0, 0), "", "1"},
        {"two days old, past its last end", twoDaysOld, At(Friday, 5, 1), "", "0"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Load("0");
        guide::SetGuideText(1, row.text);
        fake::SetNow(row.now);
        meters::LookupResult result = LookUp(1, "TV2", 0, "%program", row.now);
        if (std::string(row.dato).empty()) {
            EXPECT_TRUE(fake::HttpRequests().empty());
            EXPECT_EQ(result.found ? result.show.title : "", row.title);
        } else {
            ASSERT_EQ(fake::HttpRequests().size(), 1u);
            EXPECT_NE(fake::HttpRequests()[0].url.find(std::string("Dato=") + row.dato + "&"), std::string::npos)
                << fake::HttpRequests()[0].url;
        }
    }
}

TEST_F(NextListingDay, IsLoggedAtLogLevelOneOnly) {
    const std::string line = "[00:30:00 13/10] TV2.txt for Lørdag har ikke flere udsendelser (Søndag)\r\n";
    for (const char* level : {"1", "2", "0"}) {
        SCOPED_TRACE(level);
        Load(level);
        PutSaturday();
        fake::SetNow(At(Sunday, 0, 30));
        LookUp(1, "TV2", 0, "%program", At(Sunday, 0, 30));
        EXPECT_EQ(fake::HttpRequests().size(), 1u);
        EXPECT_EQ(Occurrences(Log(), line), std::string(level) == "1" ? 1 : 0) << Log();
    }
}

TEST_F(NextListingDay, AnEmptyGuideTextIsRetriedAndFindsNothing) {
    // Before five in the morning the download asks for the next day indeed.
    fake::SetNow(At(Friday, 4, 0));
    guide::SetGuideText(1, {});
    meters::LookupResult result = LookUp(1, "TV2", 0, "%program", At(Friday, 4, 0));
    EXPECT_FALSE(result.found);
    ASSERT_EQ(fake::HttpRequests().size(), 1u);
    EXPECT_NE(fake::HttpRequests()[0].url.find("Dato=1&"), std::string::npos);
}

}  // namespace
