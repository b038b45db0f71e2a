// The listings site failing while a skin's meters need a download:
// sendora-host.exe runs three "Program Oversigt" meters and a "ToolTip" on
// TV2, with no cache file, while the site is down, answers with an error
// page, an empty body or a body cut short, never answers, trickles, stalls
// mid-body, sends 24 MB (more than a page may be) or answers slowly. No call
// may hold the host for long: the call that starts a download waits at most
// 2 s, and the others answer at once. Once the site is back, the next
// refresh after the failing request has ended shows the real show. A failed
// write of the cache file keeps the good file that was there.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/windows/support/day_turns.h"
#include "tests/windows/support/host_folder.h"
#include "tests/windows/support/listings_site.h"
#include "tests/windows/support/registry_access.h"

namespace {

using namespace wintest;

const std::string CacheFile = "Sendora\\TV2.txt";

// The file without its source line, which holds the time of the download.
std::string WithoutSourceLine(const std::string& file) {
    size_t end = file.find("\r\n");
    return end == std::string::npos ? std::string() : file.substr(end + 2);
}

// The show lines and the Day of a file without its LastDayEnd: a day
// downloaded because the one before was over carries that day's LastDayEnd.
std::string ShowsAndDay(const std::string& file) {
    std::string rest = WithoutSourceLine(file);
    size_t end = rest.find("\" LastDayEnd = ");
    return end == std::string::npos ? rest : rest.substr(0, end);
}

// The titles a meter can show from the site's listing day, each as the
// answer of "%program" ends with the channel link after it.
bool IsATitleOf(const std::string& answer, const std::string& guide) {
    size_t link = answer.find("%l");
    if (link == std::string::npos || link == 0) return false;
    return guide.find("##" + answer.substr(0, link) + "##") != std::string::npos;
}

class SiteFaults : public ::testing::Test {
protected:
    void SetUp() override {
        ClearRegistry();
        StayClearOfDayTurns();
    }
    HostFolder folder_;
};

// The meters of the skin, each with its instance number.
struct Meter {
    std::vector<std::string> call;
    const char* whileFailing;  // the stand-in answer while the download is under way
};

TEST_F(SiteFaults, NoMeterCallHoldsTheHostWhileTheSiteFailsAndTheNextRefreshRecovers) {
    struct Row {
        const char* mode;
        bool outlastsTheWait;  // the failing download takes longer than the 2 s a call waits
    };
    const Row rows[] = {
        {"down", false},  {"notfound", false}, {"servererror", false}, {"empty", false}, {"cut", false},
        {"silent", true}, {"trickle", true},   {"stall", true},        {"huge", false},  {"slow", true},
    };
    const std::string link = "%lhttp://" + SiteAddress() + "/tv/?Periode=2&Dato=0&KanalID=1";
    const Meter meters[] = {
        {{"Program Oversigt", "1", "TV2", "0", "%program"}, "Ingen Nuværende Udsendelse"},
        {{"Program Oversigt", "2", "TV2", "0", "%start %program"}, "Ingen Nuværende Udsendelse"},
        {{"Program Oversigt", "3", "TV2", "1", "%program"}, "Ingen Næste Udsendelse"},
        {{"ToolTip", "4", "TV2"}, ""},
    };
    const std::string good = ExpectedGuide("1", "0");
    // The 2 s a call may hold the host, measured by the host around each
    // call, as a desktop would wait for it.
    constexpr long long AtMostMicroseconds = 2000000;
    std::printf("%-12s %8s %8s  %s\n", "fault", "longest", "in all", "answer while failing");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mode);
        StayClearOfDayTurns();  // the table takes minutes
        ClearRegistry();
        AddProgramId("KOPI", "77");
        HostFolder folder;
        HostProcess host(folder);
        RequestLog log;
        ULONGLONG longest = 0, total = 0;
        auto refresh = [&](std::vector<std::string>* answers) {
            for (const Meter& meter : meters) {
                ULONGLONG start = GetTickCount();
                std::string answer = host.Call(meter.call);
                ULONGLONG held = GetTickCount() - start;
                longest = std::max(longest, held);
                total += held;
                if (answers) answers->push_back(answer);
            }
        };
        std::vector<std::string> failing;
        {
            SiteMode mode(row.mode);
            refresh(&failing);
            if (row.outlastsTheWait) {
                for (size_t i = 0; i < failing.size(); ++i) {
                    SCOPED_TRACE(i);
                    EXPECT_EQ(failing[i], meters[i].whileFailing + std::string(*meters[i].whileFailing ? link : ""));
                }
                // Three more refreshes while it fails: nobody waits again.
                for (int i = 0; i < 3; ++i) refresh(nullptr);
            }
        }
        std::printf("%-12s %6.1f s %6.1f s  %s\n", row.mode, longest / 1000.0, total / 1000.0, failing[0].c_str());
        EXPECT_LE(host.LongestHoldMicroseconds(), AtMostMicroseconds);

        // The site is back. A download that outlasted its wait is finished
        // by the first refresh after its request has ended (within the
        // request object's 30 s bounds), and the same meters answer anew at
        // once, inside their freshness minute; one that failed within the
        // wait left a failed day, which meters of their own replace at once.
        // The file is then the day the last request asked for: before five
        // in the morning the day after a failed one is the next listing day.
        const bool cut = std::string(row.mode) == "cut";
        auto again = [&](const Meter& meter) {
            std::vector<std::string> call = meter.call;
            if (!row.outlastsTheWait) call[1] = std::to_string(std::stoi(call[1]) + 4);
            return host.Call(call);
        };
        auto requestedDay = [&] {
            std::vector<SiteRequest> requests = log.ListingRequestsSince();
            return requests.empty() || requests.back().target.find("Dato=1&") == std::string::npos ? "0" : "1";
        };
        std::string recovered;
        for (int second = 0; second < 75; ++second) {
            if (second > 0) Sleep(1000);
            recovered = again(meters[0]);
            if (cut || ShowsAndDay(folder.Read(CacheFile)) == ShowsAndDay("\r\n" + ExpectedGuide("1", requestedDay())))
                break;
        }
        EXPECT_LE(host.LongestHoldMicroseconds(), AtMostMicroseconds);  // the recovery's calls too
        const std::string day = cut ? WithoutSourceLine(folder.Read(CacheFile)) : ExpectedGuide("1", requestedDay());
        if (!cut) {
            EXPECT_EQ(ShowsAndDay(folder.Read(CacheFile)), ShowsAndDay("\r\n" + day));
        }
        int fresh = 20;
        auto freshAnswer = [&](const Meter& meter) {
            std::vector<std::string> call = meter.call;
            call[1] = std::to_string(fresh++);
            return host.Call(call);
        };
        // The meter that replaced the failed day judged it by the failed
        // day's values, whose empty FirstStart leaves same-day matching on:
        // it shows what a meter shows from the same shows with a LastDayEnd
        // of 24:00, which keeps that matching on at every hour (a channel of
        // its own, so that the file of TV2 stays as it is).
        std::string sameDay = folder.Read(CacheFile);
        size_t lastDayEnd = sameDay.rfind("LastDayEnd = \"") + 14;
        sameDay.replace(lastDayEnd, sameDay.find('"', lastDayEnd) - lastDayEnd, "24:00");
        folder.Write("Sendora\\KOPI.txt", sameDay);
        std::string sameDayAnswer = host.Call({"Program Oversigt", std::to_string(fresh++), "KOPI", "0", "%program"});
        EXPECT_EQ(recovered.substr(0, recovered.find("%l")), sameDayAnswer.substr(0, sameDayAnswer.find("%l")));
        // The other meters judge the new day by its own values, as meters of
        // their own do.
        EXPECT_EQ(again(meters[2]), freshAnswer(meters[2]));
        EXPECT_EQ(again(meters[3]), freshAnswer(meters[3]));
        if (!cut) {
            EXPECT_TRUE(IsATitleOf(recovered, day)) << recovered;
        }
        // From five in the morning the new day's own values leave same-day
        // matching on too, and a meter of its own shows the same.
        SYSTEMTIME now;
        GetLocalTime(&now);
        if (now.wHour >= 5) {
            EXPECT_EQ(recovered, freshAnswer(meters[0]));
        }
    }
}

TEST_F(SiteFaults, AFailedWriteKeepsTheGoodFileThatWasThere) {
    // A good file of an earlier listing day: its Day is no weekday's name,
    // so that at every hour the day is over and the lookup downloads the
    // next one. Its shows are the day's on now, so one of them is on at
    // every hour (a last show made to end at 00:00 would be the hour the
    // clock is set back, never on now, and leave its own start to 05:00
    // without a show).
    std::string good = ExpectedGuide("1", "0");
    size_t day = good.find("Day = \"") + 7;
    std::string earlier = good;
    earlier.replace(day, good.find('"', day) - day, "Blursdag");
    const std::string file = "[Data fra en tidligere dag]\r\n" + earlier;
    ASSERT_TRUE(CreateDirectoryA((folder_.Path() + "Sendora").c_str(), nullptr));
    folder_.Write(CacheFile, file);
    // A folder where the write puts its temporary file makes every write fail.
    ASSERT_TRUE(CreateDirectoryA((folder_.Path() + CacheFile + ".new").c_str(), nullptr));

    RequestLog log;
    HostProcess host(folder_);
    std::string answer = host.Call({"Program Oversigt", "1", "TV2", "0", "%program"});
    EXPECT_FALSE(log.ListingRequestsSince().empty());
    EXPECT_EQ(folder_.Read(CacheFile), file);
    // The old file is what stays loaded: its shows still answer.
    EXPECT_TRUE(IsATitleOf(answer, earlier)) << answer;

    // Once the write works again the next evaluation replaces it, with the
    // day it asked for: before five in the morning the listing day after
    // the one on now.
    ASSERT_TRUE(RemoveDirectoryA((folder_.Path() + CacheFile + ".new").c_str()));
    host.Call({"Program Oversigt", "2", "TV2", "0", "%program"});
    std::vector<SiteRequest> requests = log.ListingRequestsSince();
    ASSERT_FALSE(requests.empty());
    const char* asked = requests.back().target.find("Dato=1&") == std::string::npos ? "0" : "1";
    EXPECT_EQ(ShowsAndDay(folder_.Read(CacheFile)), ShowsAndDay("\r\n" + ExpectedGuide("1", asked)));
}

}  // namespace
