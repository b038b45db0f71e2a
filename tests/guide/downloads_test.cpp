// The meters' downloads beside the meter calls, over the doubles' simulated
// time: a call spends at most 1.9 s on the downloads it starts (the rest of
// its 2 s is for the work around them), meters on the
// channel share the one under way, and a later call finishes it.
#include "guide/downloads.h"

#include <gtest/gtest.h>

#include "guide/guide_text_table.h"
#include "guide/listings_host.h"
#include "meters/meter_functions.h"
#include "tests/guide/guide_test_support.h"

namespace {

const std::string NoCurrentShow = "Ingen Nuværende Udsendelse";

std::string Link(int programId) {
    return "%lhttp://" + std::string(guide::ListingsHost()) +
           "/tv/?Periode=2&Dato=0&KanalID=" + std::to_string(programId);
}

class Downloads : public guide_test::LoadedPlugin {
protected:
    void SetUp() override {
        LoadedPlugin::SetUp();
        // Friday 20:10: "Titel 1" (19:30 to 20:00) is over, "Titel 2" on.
        fake::SetTimeOfDay(20, 10, 0);
        page_ = guide_test::FixturePage("listing_basic.html");
    }
    // The site answers with the day's page (or nothing) after `delay` ms.
    void Site(bool answers, int64_t delay) {
        std::string page = answers ? page_ : std::string();
        fake::SetHttpResponder([page](const platform::HttpGet&) { return page; });
        fake::SetHttpDelay([delay](const platform::HttpGet&) { return delay; });
    }
    // One meter call and how long it held the caller, in steady ms.
    std::string Timed(uint64_t& held, const std::function<std::string()>& call) {
        uint64_t start = fake::SteadyNow();
        std::string answer = call();
        held = fake::SteadyNow() - start;
        return answer;
    }
    std::string Overview(int instance, const char* nummer = "0") {
        return meters::ProgramOverview(instance, "DR1", nummer, "%program");
    }
    std::string page_;
};

TEST_F(Downloads, ACallWaitsItsTimeThenAnswersAsAFailedDownloadDoes) {
    Site(true, 5000);
    uint64_t held = 0;
    EXPECT_EQ(Timed(held, [&] { return Overview(1); }), NoCurrentShow + Link(3));
    EXPECT_EQ(held, 1900u);
    EXPECT_FALSE(CacheFileExists("DR1.txt"));
    EXPECT_TRUE(guide::DownloadUnderWay("DR1"));

    // Meters on the channel find the download under way: no wait, no second one.
    EXPECT_EQ(Timed(held, [&] { return Overview(2); }), NoCurrentShow + Link(3));
    EXPECT_EQ(held, 0u);
    EXPECT_EQ(Timed(held, [&] { return meters::Tooltip(3, "DR1"); }), "");
    EXPECT_EQ(held, 0u);
    EXPECT_EQ(fake::Transfers().size(), 1u);

    // The page arrives between calls; the next call of any meter finishes
    // the download, and every meter on the channel answers anew at once,
    // inside its freshness minute.
    fake::AdvanceSteadyClock(3100);
    EXPECT_EQ(Timed(held, [&] { return Overview(2); }), "Titel 2" + Link(3));
    EXPECT_EQ(held, 0u);
    EXPECT_NE(ReadCacheFile("DR1.txt").find("==20:00##23:45##Titel 2##"), std::string::npos);
    EXPECT_FALSE(guide::DownloadUnderWay("DR1"));
    EXPECT_EQ(Overview(1), "Titel 2" + Link(3));
    EXPECT_EQ(meters::Tooltip(3, "DR1").substr(0, 15), "20:00 Titel 2 \r");
    EXPECT_EQ(fake::Transfers().size(), 1u);
}

TEST_F(Downloads, ADownloadThatEndsWithinTheWaitChangesNothingAMeterSees) {
    Site(true, 1500);
    uint64_t held = 0;
    EXPECT_EQ(Timed(held, [&] { return Overview(1); }), "Titel 2" + Link(3));
    EXPECT_EQ(held, 1500u);
    // An entry inside its minute keeps its answer: nothing was reloaded
    // behind its back.
    EXPECT_EQ(Overview(2, "1"), "Titel 3" + Link(3));
    fake::SetTimeOfDay(23, 46, 0);
    guide::GuideTextAt(3).clear();  // a later load of the channel
    Site(true, 0);
    EXPECT_EQ(Overview(3), "Titel 3" + Link(3));
    fake::SetTimeOfDay(20, 10, 30);
    EXPECT_EQ(Overview(2, "1"), "Titel 3" + Link(3));
}

TEST_F(Downloads, TheWaitIsTheCallsWholeWaitNotOnePerDownload) {
    // The missing file comes back empty after 1.5 s: its day is over at once,
    // and the next day's download gets what is left of the call's 1.9 s.
    Site(false, 1500);
    uint64_t held = 0;
    EXPECT_EQ(Timed(held, [&] { return Overview(1); }), NoCurrentShow + Link(3));
    EXPECT_EQ(held, 1900u);
    ASSERT_EQ(fake::Transfers().size(), 2u);
    EXPECT_NE(fake::Transfers()[1].url.find("Dato=0&"), std::string::npos);  // after 05:00 the day is today's
    EXPECT_EQ(fake::Transfers()[1].startedAt, fake::Transfers()[0].startedAt + 1500);
}

TEST_F(Downloads, WhileTheSiteHangsTheChannelHasOneDownloadAndTheHostIsHeldTwoSecondsADownload) {
    // A skin of three "Program Oversigt" meters and a tooltip, refreshed
    // every 5 seconds for ten minutes, while every request takes 30 s and
    // ends without a page.
    Site(false, 30000);
    fake::WallClockFollowsWaits(true);
    uint64_t longest = 0, total = 0;
    size_t mostUnderWay = 0;
    int evaluations = 0;
    for (int refresh = 0; refresh < 120; ++refresh) {
        for (int instance = 1; instance <= 4; ++instance) {
            uint64_t held = 0;
            std::string answer = Timed(held, [&] {
                return instance == 4 ? meters::Tooltip(4, "DR1") : Overview(instance);
            });
            EXPECT_EQ(answer, instance == 4 ? "" : NoCurrentShow + Link(3));
            longest = std::max(longest, held);
            total += held;
            mostUnderWay = std::max(mostUnderWay, static_cast<size_t>(fake::TransfersUnderWay()));
        }
        fake::AdvanceSteadyClock(5000);
        ++evaluations;
    }
    size_t downloads = fake::Transfers().size();
    EXPECT_LE(longest, 1900u);
    EXPECT_EQ(mostUnderWay, 1u);
    // One download after the other, each 30 s: about 20 in ten minutes,
    // each holding the host for 1.9 s at most.
    EXPECT_GE(downloads, 15u);
    EXPECT_LE(downloads, 21u);
    EXPECT_LE(total, downloads * 1900);
}

TEST_F(Downloads, TheSiteBackMeansTheRealShowAtTheNextRefresh) {
    Site(false, 30000);
    Overview(1);
    Site(true, 0);  // requests from now on answer at once
    fake::AdvanceSteadyClock(30000);
    // The hanging download ends empty and is loaded; its day is over, so the
    // meter downloads the day again, now from a site that answers.
    EXPECT_EQ(Overview(1), "Titel 2" + Link(3));
    EXPECT_EQ(fake::Transfers().size(), 2u);
}

TEST_F(Downloads, AbortingLeavesNothingUnderWayAndWritesNothing) {
    Site(true, 5000);
    Overview(1);
    ASSERT_EQ(fake::TransfersUnderWay(), 1);
    guide::AbortDownloads();
    EXPECT_EQ(fake::TransfersUnderWay(), 0);
    EXPECT_TRUE(fake::Transfers()[0].aborted);
    EXPECT_FALSE(guide::AnyDownloadUnderWay());
    fake::AdvanceSteadyClock(10000);
    meters::Tooltip(5, "DR2");
    EXPECT_FALSE(CacheFileExists("DR1.txt"));

    // A new load starts without downloads too.
    Overview(1);
    ASSERT_TRUE(guide::AnyDownloadUnderWay());
    core::RunLoadSequence();
    EXPECT_FALSE(guide::AnyDownloadUnderWay());
}

TEST_F(Downloads, WithoutALimitTheCallWaitsForTheWholeDownload) {
    guide::SetDownloadWait(-1);
    Site(true, 45000);
    uint64_t held = 0;
    EXPECT_EQ(Timed(held, [&] { return Overview(1); }), "Titel 2" + Link(3));
    EXPECT_EQ(held, 45000u);
    guide::SetDownloadWait(1900);
}

TEST_F(Downloads, EmptyListingPagesAreCounted) {
    int before = guide::EmptyListingPages();
    Site(false, 0);
    Overview(1);  // the missing file, then at once the next day: both empty
    EXPECT_EQ(guide::EmptyListingPages(), before + 2);
    Site(true, 0);
    Overview(1, "2");
    EXPECT_EQ(guide::EmptyListingPages(), before + 2);
}

}  // namespace
