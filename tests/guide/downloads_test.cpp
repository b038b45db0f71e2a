// The meters' downloads beside the meter calls, over the doubles' simulated
// time: a call spends at most 1.9 s on the downloads it starts (the rest of
// its 2 s is for the work around them), meters on the
// channel share the one under way, and a later call finishes it.
#include "guide/downloads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <new>
#include <vector>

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
    guide::SetGuideText(3, {});  // a later load of the channel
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
    const std::vector<fake::TransferRecord>& transfers = fake::Transfers();
    size_t downloads = transfers.size();
    EXPECT_LE(longest, 1900u);
    EXPECT_EQ(mostUnderWay, 1u);
    EXPECT_LE(total, downloads * 1900);
    // One try a minute for the meters of the channel, which share each
    // download: the first try is the listing day and the next day it leads
    // to; every later one starts a minute after the answer that the download
    // before it brought, so 60 s to 60 s + 30 s + a refresh apart.
    ASSERT_GE(downloads, 3u);
    EXPECT_GE(transfers[1].startedAt - transfers[0].startedAt, 30000u);
    EXPECT_LE(transfers[1].startedAt - transfers[0].startedAt, 30000u + 5000 + 1900);
    for (size_t i = 2; i < downloads; ++i) {
        SCOPED_TRACE(i);
        uint64_t gap = transfers[i].startedAt - transfers[i - 1].startedAt;
        EXPECT_GE(gap, 60000u);
        EXPECT_LE(gap, 95000u);
    }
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
    load::RunLoadSequence();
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

// The retry rule over a site that fails after a while (an empty page, as an
// overloaded site gives): at most one try per meter instance per 60 s, a try
// being the listing day and the next-day download it leads to, and no more
// log entries than a call that waits for its whole download writes.
struct RetryRow {
    const char* name;
    int64_t failsAfter;  // ms until the empty page
    int refreshSeconds;
    int meters;  // "Program Oversigt" meters on DR1, instances 1 to N
    // The downloads each instance starts in the ten minutes, calls waiting
    // 1900 ms and calls waiting for their whole download. A meter that finds
    // the channel's download under way shares it and starts none.
    std::array<size_t, 3> besideStarts;
    std::array<size_t, 3> blockingStarts;
};

void PrintTo(const RetryRow& row, std::ostream* out) { *out << row.name; }

class RetryLimit : public Downloads, public ::testing::WithParamInterface<RetryRow> {
protected:
    struct Run {
        std::vector<std::vector<uint64_t>> startsByInstance;  // steady ms of the downloads each started
        size_t logEntries = 0;
        size_t downloads = 0;
    };

    // Ten minutes of refreshes from a fresh load without a cache file, each
    // call waiting `wait` ms at most (negative: for its whole download).
    Run RunTenMinutes(const RetryRow& row, int wait) {
        LoadedPlugin::SetUp();
        fake::SetTimeOfDay(20, 10, 0);
        LoadWithLogLevel("1");
        guide::SetDownloadWait(wait);
        Site(false, row.failsAfter);
        fake::WallClockFollowsWaits(true);
        Run run;
        run.startsByInstance.resize(static_cast<size_t>(row.meters) + 1);
        uint64_t end = fake::SteadyNow() + 600000;
        while (fake::SteadyNow() < end) {
            uint64_t refreshAt = fake::SteadyNow();
            for (int instance = 1; instance <= row.meters; ++instance) {
                size_t before = fake::Transfers().size();
                EXPECT_EQ(Overview(instance), NoCurrentShow + Link(3));
                for (size_t i = before; i < fake::Transfers().size(); ++i)
                    run.startsByInstance[static_cast<size_t>(instance)].push_back(fake::Transfers()[i].startedAt);
            }
            uint64_t next = refreshAt + static_cast<uint64_t>(row.refreshSeconds) * 1000;
            if (fake::SteadyNow() < next) fake::AdvanceSteadyClock(next - fake::SteadyNow());
        }
        std::string log = Log();
        for (size_t at = log.find("\r\n"); at != std::string::npos; at = log.find("\r\n", at + 2)) ++run.logEntries;
        run.downloads = fake::Transfers().size();
        guide::SetDownloadWait(1900);
        return run;
    }
};

TEST_P(RetryLimit, AtMostOneTryPerInstanceAMinuteAndNoMoreLogThanWaitingWrites) {
    const RetryRow& row = GetParam();
    Run blocking = RunTenMinutes(row, -1);
    Run beside = RunTenMinutes(row, 1900);
    EXPECT_LE(beside.logEntries, blocking.logEntries);
    EXPECT_LE(beside.downloads, blocking.downloads);
    uint64_t latest = 60000 + static_cast<uint64_t>(row.failsAfter) + row.refreshSeconds * 1000u + 2000;
    for (size_t instance = 1; instance < beside.startsByInstance.size(); ++instance) {
        SCOPED_TRACE("instance " + std::to_string(instance));
        const std::vector<uint64_t>& starts = beside.startsByInstance[instance];
        EXPECT_EQ(starts.size(), row.besideStarts[instance - 1]);
        EXPECT_EQ(blocking.startsByInstance[instance].size(), row.blockingStarts[instance - 1]);
        // The first try's two downloads, then one try a minute at most;
        // the first meter keeps trying as long as the site fails.
        for (size_t i = 2; i < starts.size(); ++i) {
            EXPECT_GE(starts[i] - starts[i - 1], 60000u) << "download " << i;
            EXPECT_LE(starts[i] - starts[i - 1], latest) << "download " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    SiteFailsAfterAWhile, RetryLimit,
    ::testing::Values(RetryRow{"After1sRefresh1sOneMeter", 1000, 1, 1, {11}, {11}},
                      RetryRow{"After1sRefresh5sThreeMeters", 1000, 5, 3, {11, 9, 9}, {11, 10, 10}},
                      RetryRow{"After3sRefresh1sOneMeter", 3000, 1, 1, {11}, {11}},
                      RetryRow{"After3sRefresh1sThreeMeters", 3000, 1, 3, {11, 0, 0}, {11, 10, 10}},
                      RetryRow{"After3sRefresh5sOneMeter", 3000, 5, 1, {11}, {11}},
                      RetryRow{"After30sRefresh1sThreeMeters", 30000, 1, 3, {8, 0, 0}, {8, 7, 7}},
                      RetryRow{"After30sRefresh5sOneMeter", 30000, 5, 1, {8}, {11}},
                      RetryRow{"After1sRefresh1sThreeMeters", 1000, 1, 3, {11, 9, 9}, {11, 10, 10}},
                      RetryRow{"After30sRefresh5sThreeMeters", 30000, 5, 3, {8, 0, 0}, {8, 7, 7}},
                      RetryRow{"After3sRefresh5sThreeMeters", 3000, 5, 3, {11, 0, 0}, {11, 10, 10}},
                      RetryRow{"After1sRefresh5sOneMeter", 1000, 5, 1, {11}, {11}},
                      RetryRow{"After30sRefresh1sOneMeter", 30000, 1, 1, {8}, {11}}),
    [](const ::testing::TestParamInfo<RetryRow>& info) { return std::string(info.param.name); });

// The host's messages inside a meter call: the request object's poll may
// run any export. The transfer double's poll hook stands in for the message
// handler; the address sanitizer catches what is used after it was freed.
class CallsFromInsideAWait : public Downloads {
protected:
    // Runs `inner` once, from the first poll of a transfer under way.
    void AtFirstPoll(std::function<void()> inner) {
        auto once = std::make_shared<bool>(false);
        fake::SetHttpPollHook([once, inner] {
            if (*once) return;
            *once = true;
            inner();
        });
    }
    void TearDown() override { fake::SetHttpPollHook(nullptr); }
};

TEST_F(CallsFromInsideAWait, ShutdownWaitsForTheOutermostCallThenAborts) {
    Site(true, 5000);
    AtFirstPoll([] { guide::AbortDownloads(); });
    EXPECT_EQ(Overview(1), NoCurrentShow + Link(3));
    // Carried out as the call returned: nothing under way, nothing written.
    EXPECT_FALSE(guide::AnyDownloadUnderWay());
    ASSERT_EQ(fake::Transfers().size(), 1u);
    EXPECT_TRUE(fake::Transfers()[0].aborted);
    fake::AdvanceSteadyClock(10000);
    EXPECT_EQ(Overview(1), NoCurrentShow + Link(3));
    EXPECT_FALSE(CacheFileExists("DR1.txt"));
}

TEST_F(CallsFromInsideAWait, AShutdownAlsoAbortsWhatTheOuterCallStartsAfterIt) {
    // The missing file comes empty within the wait; the next day's download
    // that follows in the same call outlasts it and is aborted too when the
    // call returns.
    Site(false, 1000);
    AtFirstPoll([] { guide::AbortDownloads(); });
    EXPECT_EQ(Overview(1), NoCurrentShow + Link(3));
    EXPECT_FALSE(guide::AnyDownloadUnderWay());
    ASSERT_EQ(fake::Transfers().size(), 2u);
    EXPECT_TRUE(fake::Transfers()[1].aborted);
}

TEST_F(CallsFromInsideAWait, AMeterOnTheSameChannelAnswersAnewOnceTheDownloadHasEnded) {
    Site(true, 1000);
    std::string inner;
    AtFirstPoll([&] { inner = Overview(2); });
    // The outer call's download ends within its wait: no reload is counted.
    EXPECT_EQ(Overview(1), "Titel 2" + Link(3));
    EXPECT_EQ(inner, NoCurrentShow + Link(3));
    // The inner meter's stand-in answer goes at its next call, in its minute.
    EXPECT_EQ(Overview(2), "Titel 2" + Link(3));
    EXPECT_EQ(fake::Transfers().size(), 1u);
}

TEST_F(CallsFromInsideAWait, AMeterOnAnotherChannelLoadsItsFileOrStartsItsDownloadBeside) {
    struct Row {
        const char* name;
        bool fileThere;
        const char* innerAnswer;
        size_t transfers;
    };
    const Row rows[] = {
        {"its cache file is there", true, "Titel 2", 1},
        {"its download starts from inside", false, "Ingen Nuværende Udsendelse", 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        LoadedPlugin::SetUp();
        fake::SetTimeOfDay(20, 10, 0);
        if (row.fileThere) {
            Site(true, 0);
            ASSERT_EQ(meters::ProgramOverview(7, "DR2", "0", "%program"), "Titel 2" + Link(4));
            guide::SetGuideText(4, {});  // read again from the file, inside the wait
            fake::ForgetTransfers();
        }
        Site(true, 1000);
        std::string inner;
        AtFirstPoll([&] { inner = meters::ProgramOverview(2, "DR2", "0", "%program"); });
        EXPECT_EQ(Overview(1), "Titel 2" + Link(3));
        EXPECT_EQ(inner, row.innerAnswer + Link(4));
        EXPECT_EQ(fake::Transfers().size(), row.transfers);
        // A download started from inside goes on beside and is finished by
        // the next call once its page is in; the inner meter then answers
        // anew inside its minute.
        fake::AdvanceSteadyClock(1000);
        EXPECT_EQ(meters::ProgramOverview(2, "DR2", "0", "%program"), "Titel 2" + Link(4));
        EXPECT_FALSE(guide::AnyDownloadUnderWay());
        fake::SetHttpPollHook(nullptr);
    }
}

// A download that cannot be made or finished (out of memory) is gone: the
// call answers as for a failed download, nothing stays under way, every
// other channel is answered, and the next try starts a minute later.
TEST_F(Downloads, ADownloadThatThrowsIsGoneAndTheNextTryStarts) {
    struct Row {
        const char* name;
        fake::HttpStep step;
        int64_t delay;  // the page's, in ms
    };
    const Row rows[] = {
        {"making it", fake::HttpStep::Start, 0},
        {"finishing it within the wait", fake::HttpStep::Text, 500},
        {"finishing it between calls", fake::HttpStep::Text, 3000},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        LoadedPlugin::SetUp();
        fake::SetTimeOfDay(20, 10, 0);
        Site(true, 0);
        ASSERT_EQ(meters::ProgramOverview(7, "DR2", "0", "%program"), "Titel 2" + Link(4));
        Site(true, row.delay);
        fake::ThrowBadAllocAt(row.step, 1, true);
        EXPECT_EQ(Overview(1), NoCurrentShow + Link(3));
        // Between calls, the next-day download that the try leads to fails
        // the same way.
        for (int refresh = 0; refresh < 2; ++refresh) {
            fake::AdvanceSteadyClock(5000);
            EXPECT_EQ(Overview(1), NoCurrentShow + Link(3));
        }
        EXPECT_FALSE(guide::AnyDownloadUnderWay());
        EXPECT_EQ(meters::ProgramOverview(8, "DR2", "1", "%program"), "Titel 3" + Link(4));
        fake::ThrowBadAllocAt(row.step, 0);
        Site(true, 0);
        fake::SetTimeOfDay(20, 11, 10);
        EXPECT_EQ(Overview(1), "Titel 2" + Link(3));
        fake::AdvanceSteadyClock(5000);
        EXPECT_EQ(Overview(1), "Titel 2" + Link(3));
        EXPECT_NE(ReadCacheFile("DR1.txt").find("##Titel 2##"), std::string::npos);
    }
}

// Downloads handed over to a front end's own worker: no call waits for the
// site, the meters answer the stand-in text until the worker says the
// channel's download has ended, then the show at their next call; the
// tries stay one a minute, and an abort reaches the worker. The "worker"
// here is the test, which runs a job with DOWNLOADTVGUIDE when it chooses.
class HandedOver : public Downloads {
protected:
    struct Job {
        std::string channel, lastDayEnd, dayOffset;
        bool done = false;
    };
    void SetUp() override {
        Downloads::SetUp();
        guide::HandDownloadsOver(
            {[this](const std::string& channel, const std::string& lastDayEnd, const std::string& dayOffset) {
                 if (refuse_) return false;
                 jobs_.push_back({channel, lastDayEnd, dayOffset});
                 return true;
             },
             [this](const std::string& channel) {
                 for (auto at = jobs_.begin(); at != jobs_.end(); ++at)
                     if (at->channel == channel && at->done) {
                         jobs_.erase(at);
                         return true;
                     }
                 return false;
             },
             [this] {
                 ++aborts_;
                 jobs_.clear();
             }});
    }
    void TearDown() override { guide::HandDownloadsOver({}); }
    // The worker runs the oldest job to its end.
    void RunOldestJob() {
        ASSERT_FALSE(jobs_.empty());
        for (Job& job : jobs_)
            if (!job.done) {
                guide::DOWNLOADTVGUIDE(job.channel, job.lastDayEnd, job.dayOffset);
                job.done = true;
                return;
            }
    }
    std::vector<Job> jobs_;
    int aborts_ = 0;
    bool refuse_ = false;
};

TEST_F(HandedOver, NoCallWaitsAndTheShowComesAtTheCallAfterTheDownloadEnded) {
    Site(true, 5000);
    uint64_t held = 0;
    EXPECT_EQ(Timed(held, [&] { return Overview(1); }), NoCurrentShow + Link(3));
    EXPECT_EQ(held, 0u);
    EXPECT_EQ(fake::Transfers().size(), 0u);  // nothing fetched on the caller's thread
    ASSERT_EQ(jobs_.size(), 1u);
    EXPECT_EQ(jobs_[0].channel, "DR1");
    EXPECT_TRUE(guide::DownloadUnderWay("DR1"));
    // Meters on the channel share it; none starts another.
    EXPECT_EQ(Timed(held, [&] { return meters::Tooltip(2, "DR1"); }), "");
    EXPECT_EQ(held, 0u);
    EXPECT_EQ(Overview(3, "1"), "Ingen Næste Udsendelse" + Link(3));
    EXPECT_EQ(jobs_.size(), 1u);

    RunOldestJob();
    EXPECT_NE(ReadCacheFile("DR1.txt").find("##Titel 2##"), std::string::npos);
    EXPECT_EQ(Timed(held, [&] { return Overview(1); }), "Titel 2" + Link(3));
    EXPECT_EQ(held, 0u);
    EXPECT_FALSE(guide::DownloadUnderWay("DR1"));
    EXPECT_EQ(meters::Tooltip(2, "DR1").substr(0, 15), "20:00 Titel 2 \r");
    EXPECT_EQ(Overview(3, "1"), "Titel 3" + Link(3));
    EXPECT_TRUE(jobs_.empty());
}

TEST_F(HandedOver, AFailingSiteIsTriedOnceAMinute) {
    Site(false, 0);
    fake::WallClockFollowsWaits(true);
    std::vector<uint64_t> starts;
    for (int second = 0; second < 300; ++second) {
        size_t before = jobs_.size();
        EXPECT_EQ(Overview(1), NoCurrentShow + Link(3));
        if (jobs_.size() > before) starts.push_back(fake::SteadyNow());
        // The worker ends each download at once with the empty page.
        while (std::any_of(jobs_.begin(), jobs_.end(), [](const Job& job) { return !job.done; }))
            RunOldestJob();
        fake::AdvanceSteadyClock(1000);
    }
    // The first try's listing day and the next day it leads to, then one a minute.
    ASSERT_GE(starts.size(), 4u);
    for (size_t i = 2; i < starts.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_GE(starts[i] - starts[i - 1], 60000u);
        EXPECT_LE(starts[i] - starts[i - 1], 62000u);
    }
}

TEST_F(HandedOver, AnAbortReachesTheWorkerAndARefusedStartLeavesNothingUnderWay) {
    Site(true, 0);
    Overview(1);
    ASSERT_TRUE(guide::AnyDownloadUnderWay());
    guide::AbortDownloads();
    EXPECT_EQ(aborts_, 1);
    EXPECT_FALSE(guide::AnyDownloadUnderWay());
    EXPECT_FALSE(CacheFileExists("DR1.txt"));

    refuse_ = true;
    EXPECT_EQ(meters::ProgramOverview(5, "DR2", "0", "%program"), NoCurrentShow + Link(4));
    EXPECT_FALSE(guide::AnyDownloadUnderWay());
    EXPECT_TRUE(jobs_.empty());
}

}  // namespace
