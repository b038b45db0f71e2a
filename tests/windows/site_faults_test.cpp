// The listings site failing while a meter call downloads: sendora-host.exe
// asks "Program Oversigt" for TV2 with no cache file while the site is down,
// answers with an error page, an empty body, a body cut short, never answers
// or answers slowly. Each row measures how long the call was blocked (the
// request object's own time-outs bound it), and checks that once the site is
// back a later call downloads the day and answers from it. A failed write of
// the cache file keeps the good file that was there.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <string>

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
    void SetUp() override { ClearRegistry(); }
    HostFolder folder_;
};

TEST_F(SiteFaults, EachFaultBlocksForABoundedTimeAndTheNextCallRecovers) {
    struct Row {
        const char* mode;
        double atMostSeconds;     // how long the blocked call may take here
        bool redownloads = true;  // the next call downloads the day again
    };
    // The call fetches twice: the missing file is downloaded, and the failed
    // day it gets is over at once, so the lookup downloads again. The
    // never-answering site costs the 30 s wait for the response to begin
    // each time; the slow page about 6 s; the others fail fast.
    const Row rows[] = {
        {"down", 5},        {"notfound", 5}, {"servererror", 5}, {"empty", 5},
        {"cut", 10, false}, {"silent", 65},  {"slow", 15},
    };
    // A body cut short comes through the request object as the text that
    // came: the first half of the day, with the right weekday, stays the
    // listing day until its last show has ended.
    const std::string good = ExpectedGuide("1", "0");
    std::printf("%-12s %10s  %s\n", "fault", "blocked", "answer while failing");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mode);
        ClearRegistry();
        HostFolder folder;
        HostProcess host(folder);
        std::string failing;
        DWORD blocked = 0;
        {
            SiteMode mode(row.mode);
            DWORD start = GetTickCount();
            failing = host.Call({"Program Oversigt", "1", "TV2", "0", "%program"});
            blocked = GetTickCount() - start;  // unsigned: right across the 32-bit wrap
        }
        std::printf("%-12s %8.1f s  %s\n", row.mode, blocked / 1000.0, failing.c_str());
        EXPECT_LE(blocked / 1000.0, row.atMostSeconds);
        // The download wrote what it got: the day itself only when the page
        // came whole (the slow page does).
        ASSERT_TRUE(folder.Exists(CacheFile));
        const std::string afterFailure = folder.Read(CacheFile);
        EXPECT_EQ(WithoutSourceLine(afterFailure) == good, std::string(row.mode) == "slow");

        // The site is back: a meter instance of its own evaluates at once,
        // finds the failed day over and downloads it again.
        std::string recovered = host.Call({"Program Oversigt", "2", "TV2", "0", "%program"});
        EXPECT_TRUE(IsATitleOf(recovered, good)) << recovered;
        if (row.redownloads)
            EXPECT_EQ(ShowsAndDay(folder.Read(CacheFile)), ShowsAndDay("\r\n" + good));
        else
            EXPECT_EQ(folder.Read(CacheFile), afterFailure);
        std::string tooltip = host.Call({"ToolTip", "3", "TV2"});
        EXPECT_NE(tooltip.find(recovered.substr(0, recovered.find("%l"))), std::string::npos) << tooltip;
    }
}

TEST_F(SiteFaults, AFailedWriteKeepsTheGoodFileThatWasThere) {
    SYSTEMTIME now;
    GetLocalTime(&now);
    // Before five the site's day has not ended yet, and nothing is downloaded.
    if (now.wHour < 5) GTEST_SKIP() << "the listing day runs until 05:00";
    // A good file of an earlier listing day: its Day is another weekday,
    // so the lookup downloads the current day.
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

    // Once the write works again the next evaluation replaces it.
    ASSERT_TRUE(RemoveDirectoryA((folder_.Path() + CacheFile + ".new").c_str()));
    host.Call({"Program Oversigt", "2", "TV2", "0", "%program"});
    EXPECT_EQ(ShowsAndDay(folder_.Read(CacheFile)), ShowsAndDay("\r\n" + good));
}

}  // namespace
