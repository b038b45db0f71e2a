// The host's messages inside a meter call. sendora-host.exe runs every call
// from its message loop, and the request object's waits dispatch the
// thread's messages, so a call that the host has posted (a timer, a menu,
// the close button) runs inside a meter call while its download is under
// way: the host's goodbye, a meter on the same channel, a meter on another
// channel whose file is there, one whose download starts from inside. The
// outer call must go on unharmed, the inner answers must be given anew once
// the download has ended, and the host must run to its end.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "tests/windows/support/day_turns.h"
#include "tests/windows/support/host_folder.h"
#include "tests/windows/support/listings_site.h"
#include "tests/windows/support/registry_access.h"

namespace {

using namespace wintest;

const std::string NoCurrentShow = "Ingen Nuværende Udsendelse";

// The text of an answer before its "%l" link.
std::string TextOf(const std::string& answer) { return answer.substr(0, answer.find("%l")); }

// True when the answer is a show title of the site's listing day for the id.
bool IsATitleOf(const std::string& answer, const std::string& listingId) {
    std::string title = TextOf(answer);
    return !title.empty() && answer.find("%l") != std::string::npos &&
           ExpectedGuide(listingId, "0").find("##" + title + "##") != std::string::npos;
}

struct Posted {
    int depth = -1;  // 1: inside the outer call
    std::string answer;
};

Posted ReadPosted(HostProcess& host) {
    std::string reply = host.Call({"posted"});
    size_t newline = reply.find('\n');
    Posted posted;
    if (newline == std::string::npos) return posted;
    posted.depth = std::stoi(reply.substr(0, newline));
    posted.answer = reply.substr(newline + 1);
    return posted;
}

enum class Inner { Shutdown, SameChannel, ChannelWithFile, ChannelWithoutFile };

struct Row {
    const char* name;
    const char* site;  // the fault id of the outer call's channel
    bool pageComes;    // within the outer call's wait
    Inner inner;
};

class MessageLoop : public ::testing::TestWithParam<Row> {
protected:
    void SetUp() override {
        StayClearOfDayTurns();
        ClearRegistry();
        AddProgramId("FEJL", GetParam().site);
    }
};

TEST_P(MessageLoop, ACallPostedByTheHostRunsInsideAMeterCallAndTheHostRunsToItsEnd) {
    const Row& row = GetParam();
    HostFolder folder;
    HostProcess host(folder);
    ASSERT_EQ(host.Call({"init"}), "Program Oversigt|Ikon|ToolTip");
    if (row.inner == Inner::ChannelWithFile) {
        ASSERT_TRUE(IsATitleOf(host.Call({"Program Oversigt", "3", "TV2", "0", "%program"}), "1"));
        ASSERT_TRUE(folder.Exists("Sendora\\TV2.txt"));
        // Another instance on TV2 is then a fresh evaluation that reads the
        // loaded text, inside the outer call.
    }
    std::vector<std::string> inner;
    switch (row.inner) {
        case Inner::Shutdown: inner = {"dllshutdown", "0"}; break;
        case Inner::SameChannel: inner = {"Program Oversigt", "2", "FEJL", "0", "%program"}; break;
        case Inner::ChannelWithFile: inner = {"Program Oversigt", "4", "TV2", "0", "%program"}; break;
        case Inner::ChannelWithoutFile: inner = {"Program Oversigt", "4", "DR1", "0", "%program"}; break;
    }
    std::vector<std::string> postLine = {"post"};
    postLine.insert(postLine.end(), inner.begin(), inner.end());
    ASSERT_EQ(host.Call(postLine), "0");

    std::string outer = host.Call({"Program Oversigt", "1", "FEJL", "0", "%program"});
    Posted posted = ReadPosted(host);
    EXPECT_EQ(posted.depth, 1) << "the posted call did not run inside the meter call";
    if (row.pageComes)
        EXPECT_TRUE(IsATitleOf(outer, GetParam().site)) << outer;
    else
        EXPECT_EQ(TextOf(outer), NoCurrentShow);

    switch (row.inner) {
        case Inner::Shutdown:
            EXPECT_EQ(posted.answer, "0");
            break;
        case Inner::SameChannel:
            EXPECT_EQ(TextOf(posted.answer), NoCurrentShow);
            // The stand-in answer goes at the inner meter's next call once
            // the download has ended, inside its minute.
            if (row.pageComes)
                EXPECT_TRUE(IsATitleOf(host.Call(inner), GetParam().site));
            else
                EXPECT_EQ(TextOf(host.Call(inner)), NoCurrentShow);
            break;
        case Inner::ChannelWithFile:
            EXPECT_TRUE(IsATitleOf(posted.answer, "1")) << posted.answer;
            break;
        case Inner::ChannelWithoutFile: {
            EXPECT_EQ(TextOf(posted.answer), NoCurrentShow);
            // Its download went on beside; a later call finishes it and the
            // inner meter answers the show.
            std::string later;
            for (int i = 0; i < 50 && !IsATitleOf(later, "3"); ++i) {
                Sleep(200);
                later = host.Call(inner);
            }
            EXPECT_TRUE(IsATitleOf(later, "3")) << later;
            EXPECT_TRUE(folder.Exists("Sendora\\DR1.txt"));
            break;
        }
    }
    // The library is whole after it all: a meter on a good channel answers.
    EXPECT_TRUE(IsATitleOf(host.Call({"Program Oversigt", "9", "TV2", "0", "%program"}), "1"));
    EXPECT_EQ(host.Quit(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    PacedAndSilentSite, MessageLoop,
    ::testing::Values(Row{"PacedShutdown", fault_id::Paced, true, Inner::Shutdown},
                      Row{"PacedSameChannel", fault_id::Paced, true, Inner::SameChannel},
                      Row{"PacedChannelWithFile", fault_id::Paced, true, Inner::ChannelWithFile},
                      Row{"PacedChannelWithoutFile", fault_id::Paced, true, Inner::ChannelWithoutFile},
                      Row{"SilentShutdown", fault_id::NeverAnswers, false, Inner::Shutdown},
                      Row{"SilentSameChannel", fault_id::NeverAnswers, false, Inner::SameChannel},
                      Row{"SilentChannelWithFile", fault_id::NeverAnswers, false, Inner::ChannelWithFile},
                      Row{"SilentChannelWithoutFile", fault_id::NeverAnswers, false, Inner::ChannelWithoutFile}),
    [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

}  // namespace
