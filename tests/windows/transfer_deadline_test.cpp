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
    AddProgramId("ENDELOS", fault_id::Endless);
    const std::string file = "Sendora\\ENDELOS.txt";
    RequestLog log;
    HostProcess host(folder_);
    const ULONGLONG start = GetTickCount();
    int instance = 1;
    auto call = [&] {
        return host.Call({"Program Oversigt", std::to_string(instance++), "ENDELOS", "0", "%program"});
    };
    EXPECT_EQ(call().rfind("Ingen Nuværende Udsendelse%l", 0), 0u);
    // A call every half second: the one after the deadline finishes the
    // download, so the file is written within a second of it.
    ULONGLONG written = 0;
    while (GetTickCount() - start < 160000) {
        Sleep(500);
        call();
        if (folder_.Exists(file)) {
            written = GetTickCount() - start;
            break;
        }
        // While it trickles, no meter starts another download of the channel.
        EXPECT_EQ(log.ListingRequestsSince().size(), 1u);
    }
    ASSERT_NE(written, 0u) << "the download never ended";
    EXPECT_GE(written, 119500u);
    EXPECT_LT(written, 123000u);
    EXPECT_NE(folder_.Read(file).find("[Channel Info: Day = \"\" LastDayEnd = \"00:35\"]"),
              std::string::npos);
    // No call waited for it longer than the 2 s a call may hold the host.
    EXPECT_LE(host.LongestHoldMicroseconds(), 2000000);
    // Nothing holds the channel any more: with its file gone and the
    // library loaded anew, the next meter tries again at once, at any hour.
    // (The call that finished the download may have tried the next day
    // already, when the listing rules find the failed day over.)
    const size_t before = log.ListingRequestsSince().size();
    ASSERT_TRUE(DeleteFileA((folder_.Path() + file).c_str()));
    host.Call({"unload"});
    host.Call({"load"});
    call();
    EXPECT_EQ(log.ListingRequestsSince().size(), before + 1);
}

}  // namespace
