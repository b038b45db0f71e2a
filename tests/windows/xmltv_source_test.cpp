// The library with an XMLTV guide as its listings source, as the host runs
// it: sendora-host.exe in a fresh host folder, ListingsSource in the real
// registry naming a guide file beside it, read through XmlLite. The guide
// is written around the real clock, in UTC, so that a show is on now.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <string>

#include "tests/windows/support/day_turns.h"
#include "tests/windows/support/host_folder.h"
#include "tests/windows/support/listings_site.h"
#include "tests/windows/support/registry_access.h"

namespace {

using namespace wintest;

// "YYYYMMDDhhmm00 +0000" of the UTC time `minutes` from now, to the minute.
std::string UtcIn(int minutes) {
    FILETIME file;
    GetSystemTimeAsFileTime(&file);
    ULARGE_INTEGER at;
    at.LowPart = file.dwLowDateTime;
    at.HighPart = file.dwHighDateTime;
    at.QuadPart = at.QuadPart / 600000000ull * 600000000ull +
                  static_cast<ULONGLONG>(static_cast<LONGLONG>(minutes) * 600000000ll);
    file.dwLowDateTime = at.LowPart;
    file.dwHighDateTime = at.HighPart;
    SYSTEMTIME t;
    FileTimeToSystemTime(&file, &t);
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d00 +0000", t.wYear, t.wMonth, t.wDay, t.wHour,
                  t.wMinute);
    return text;
}

// Whether a fetch left its file behind in the host's cache folder.
bool AnyFetchLeftOver(const HostFolder& folder) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder.Path() + "Sendora\\xmltv-guide.*.part").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return false;
    FindClose(search);
    return true;
}

class XmltvSource : public ::testing::Test {
protected:
    void SetUp() override {
        ClearRegistry();
        StayClearOfDayTurns();
    }
    // The prefix is the next tests' too: none of them is to read a guide.
    void TearDown() override { ClearRegistry(); }
    std::string WriteGuide(const std::string& document) {
        folder_.Write("guide.xml", document);
        std::string path = folder_.Path() + "guide.xml";
        WriteText(SettingsKey, "ListingsSource", path);
        return path;
    }
    HostFolder folder_;
};

TEST_F(XmltvSource, TheMetersAnswerFromTheGuideWithoutTheSite) {
    // Both shows end within three minutes, which the day turns' margin
    // keeps clear of 05:00: a later show past the turn would be in the next
    // listing day, not the show after the one on now.
    std::string path = WriteGuide(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE tv SYSTEM \"xmltv.dtd\">\n<tv>"
        "<channel id=\"dr1.dk\"><display-name>DR1</display-name></channel>"
        "<programme start=\"" +
        UtcIn(-1) + "\" stop=\"" + UtcIn(2) +
        "\" channel=\"dr1.dk\">"
        "<title>Nu i guiden</title><sub-title>\xC3\x86r\xC3\xB8 &amp; Fan\xC3\xB8</sub-title></programme>"
        "<programme start=\"" +
        UtcIn(2) + "\" stop=\"" + UtcIn(3) +
        "\" channel=\"dr1.dk\">"
        "<title>Bagefter</title></programme></tv>\n");
    RequestLog log;
    HostProcess host(folder_);
    const std::string link = "%lhttp://" + SiteAddress() + "/tv/?Periode=2&Dato=0&KanalID=3";
    EXPECT_EQ(host.Call({"Program Oversigt", "1", "DR1", "0", "%program"}),
              "Nu i guiden: \xC6r\xF8 &amp; Fan\xF8" + link);
    EXPECT_EQ(host.Call({"Program Oversigt", "2", "DR1", "1", "%program"}), "Bagefter" + link);
    EXPECT_TRUE(log.Since().empty());
    std::string file = folder_.Read("Sendora\\DR1.txt");
    EXPECT_EQ(file.rfind("[Data fra " + path + " for DR1 ", 0), 0u) << file;
    EXPECT_EQ(ReadValue(SettingsKey, "ListingsSource")->data, path);
}

TEST_F(XmltvSource, AGuideThatDeclaresEntitiesGivesTheFailedDownloadFile) {
    WriteGuide("<?xml version=\"1.0\"?><!DOCTYPE tv [<!ENTITY a \"x\">]><tv>&a;</tv>");
    RequestLog log;
    HostProcess host(folder_);
    EXPECT_EQ(host.Call({"Program Oversigt", "1", "DR1", "0", "%program"})
                  .rfind("Ingen Nuv\xE6rende Udsendelse", 0),
              0u);
    EXPECT_TRUE(log.Since().empty());
    std::string file = folder_.Read("Sendora\\DR1.txt");
    EXPECT_NE(file.find("\r\n==##00:35##N/A####N/A##KanalID=3###\r\n"), std::string::npos) << file;
}

// The site's own guide at its address: the first meter's download fetches
// it once for every channel and keeps it in the host's cache folder, and
// the meters answer from it without a listing page's request. (The pages'
// clock texts are Denmark's and the guide's moments read in the machine's
// zone, so the two agree only where the machine is in Denmark.)
TEST_F(XmltvSource, AGuideAtAnAddressIsFetchedOnceForEveryChannelAndKept) {
    const std::string address = "http://" + SiteAddress() + "/xmltv/guide.xml.gz";
    WriteText(SettingsKey, "ListingsSource", address);
    RequestLog log;
    HostProcess host(folder_);
    // A download may be under way when the call's bound runs out: the answer
    // comes at a later call, as it would on the desktop.
    auto settled = [&host](const std::vector<std::string>& call) {
        std::string answer = host.Call(call);
        for (int i = 0; i < 20 && answer.rfind("Ingen", 0) == 0; ++i) {
            Sleep(500);
            answer = host.Call(call);
        }
        return answer;
    };
    for (const char* channel : {"DR1", "TV2", "DR2"}) {
        SCOPED_TRACE(channel);
        std::string answer = settled({"Program Oversigt", "1", channel, "0", "%start %program"});
        std::string file = folder_.Read(std::string("Sendora\\") + channel + ".txt");
        EXPECT_EQ(file.rfind("[Data fra " + address + " for " + channel + " ", 0), 0u) << file;
        if (answer.rfind("Ingen Nuv\xE6rende Udsendelse", 0) == 0) {
            // A show that crosses 05:00 of the machine's clock is in the
            // listing day it starts in: outside Denmark the day's turn comes
            // within a show of the guide's, and none is on until the first
            // show of the new day starts.
            size_t first = file.find("\r\n==");
            ASSERT_NE(first, std::string::npos) << file;
            const std::string now = LocalMinuteText();
            EXPECT_TRUE(now >= "05:00" && now < file.substr(first + 4, 5)) << answer << " at " << now;
        } else {
            // The show on now is one of the file's.
            std::string start = answer.substr(0, answer.find(' '));
            EXPECT_NE(file.find("\r\n==" + start + "##"), std::string::npos) << answer;
        }
    }
    EXPECT_TRUE(log.ListingRequestsSince().empty());
    std::vector<SiteRequest> requests = log.Since();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, "/xmltv/guide.xml.gz");
    EXPECT_EQ(folder_.Read("Sendora\\xmltv-guide").substr(0, 2), "\x1F\x8B");  // as it came
    EXPECT_EQ(folder_.Read("Sendora\\xmltv-guide.note").rfind("address=" + address + "\n", 0), 0u);
    EXPECT_FALSE(AnyFetchLeftOver(folder_));
}

// A guide its address did not give leaves the failed-download file, and the
// meters keep their rule of one try a minute: the try's downloads (its
// listing day and, that day failed, the next) fetch it, and the calls after
// them ask its server nothing more.
TEST_F(XmltvSource, AGuideItsAddressDidNotGiveIsTriedOnceAMinute) {
    const std::string address = "http://" + SiteAddress() + "/xmltv/servererror/guide.xml.gz";
    WriteText(SettingsKey, "ListingsSource", address);
    RequestLog log;
    HostProcess host(folder_);
    for (int call = 0; call < 6; ++call) {
        EXPECT_EQ(host.Call({"Program Oversigt", "1", "DR1", "0", "%program"}).rfind("Ingen Nuv\xE6rende", 0), 0u);
        Sleep(300);
    }
    std::vector<SiteRequest> requests = log.Since();
    ASSERT_GE(requests.size(), 1u);
    EXPECT_LE(requests.size(), 2u);
    for (const SiteRequest& request : requests) EXPECT_EQ(request.target, "/xmltv/servererror/guide.xml.gz");
    std::string file = folder_.Read("Sendora\\DR1.txt");
    EXPECT_NE(file.find("\r\n==##00:35##N/A####N/A##KanalID=3###\r\n"), std::string::npos) << file;
    EXPECT_FALSE(folder_.Exists("Sendora\\xmltv-guide"));
    EXPECT_FALSE(AnyFetchLeftOver(folder_));
}

}  // namespace
