// A body that never ends (the sample site's endless mode, a byte every 5 s)
// against the library in sendora-host.exe: the transfer's deadline of 120 s
// ends it, and with it the channel's download, so that the channel's next
// try may start. A test of its own, as it lasts as long as the deadline.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "tests/windows/support/host_folder.h"
#include "tests/windows/support/listings_site.h"
#include "tests/windows/support/registry_access.h"

namespace {

using namespace wintest;

class TransferDeadline : public ::testing::Test {
protected:
    void SetUp() override { ClearRegistry(); }
    HostFolder folder_;
};

// A body that brings a byte every 5 s never stalls and never ends; the
// transfer's deadline of 120 s ends it, the channel's download with it, and
// the channel's next try may then start. Two minutes long, as the deadline is.
TEST_F(TransferDeadline, AnEndlessBodyHoldsTheChannelOnlyUntilItsDeadline) {
    SYSTEMTIME now;
    GetLocalTime(&now);
    // Before five the failed day would not be over, and no next try is due.
    if (now.wHour < 5) GTEST_SKIP() << "the listing day runs until 05:00";
    AddProgramId("ENDELOS", fault_id::Endless);
    const std::string file = "Sendora\\ENDELOS.txt";
    RequestLog log;
    HostProcess host(folder_);
    const ULONGLONG start = GetTickCount();
    int instance = 1;
    auto call = [&] {
        ULONGLONG before = GetTickCount();
        std::string answer = host.Call({"Program Oversigt", std::to_string(instance++), "ENDELOS", "0", "%program"});
        EXPECT_LE((GetTickCount() - before) / 1000.0, 5.0);
        return answer;
    };
    EXPECT_EQ(call().rfind("Ingen Nuværende Udsendelse%l", 0), 0u);
    ULONGLONG written = 0;
    while (GetTickCount() - start < 160000) {
        Sleep(2000);
        call();
        if (folder_.Exists(file)) {
            written = GetTickCount() - start;
            break;
        }
        // While it trickles, no meter starts another download of the channel.
        EXPECT_EQ(log.ListingRequestsSince().size(), 1u);
    }
    ASSERT_NE(written, 0u) << "the download never ended";
    EXPECT_GE(written, 118000u);
    EXPECT_LT(written, 135000u);
    EXPECT_NE(folder_.Read(file).find("[Channel Info: Day = \"\" LastDayEnd = \"00:35\"]"), std::string::npos);
    // The failed day is over at once: the next meter that looks tries again.
    for (int i = 0; i < 5 && log.ListingRequestsSince().size() < 2; ++i) {
        call();
        Sleep(500);
    }
    EXPECT_EQ(log.ListingRequestsSince().size(), 2u);
}

}  // namespace
