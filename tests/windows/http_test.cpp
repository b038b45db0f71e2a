// The HTTP service over the real request object (Wine's), against the
// sample listings site: bodies of every status and pace, failures that must
// end within the object's own time-outs, the code-page conversion and where
// the credentials go.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/http.h"
#include "tests/windows/support/day_turns.h"
#include "tests/windows/support/listings_site.h"

namespace {

using namespace wintest;

// A loopback server in the test itself that answers every request with one
// redirect (or, with no location, its own page): the sample site has none.
class RedirectServer {
public:
    RedirectServer(int status, std::string location) : status_(status), location_(std::move(location)) {
        WSADATA wsa;
        WSAStartup(MAKEWORD(2, 2), &wsa);
        listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int length = sizeof address;
        if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            listen(listener_, 8) != 0 || getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            ADD_FAILURE() << "no loopback port for the redirecting server";
        port_ = ntohs(address.sin_port);
        acceptor_ = std::thread([this] { Serve(); });
    }
    ~RedirectServer() {
        closesocket(listener_);  // ends the blocked accept
        acceptor_.join();
        WSACleanup();
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/tv/listning.php?KanalID=1"; }
    int Requests() const { return requests_; }

private:
    void Serve() {
        for (SOCKET client; (client = accept(listener_, nullptr, nullptr)) != INVALID_SOCKET; closesocket(client)) {
            std::string head;
            char buffer[1024];
            while (head.find("\r\n\r\n") == std::string::npos) {
                int got = recv(client, buffer, sizeof buffer, 0);
                if (got <= 0) break;
                head.append(buffer, got);
            }
            ++requests_;
            const std::string body = "eget svar " + std::to_string(status_);
            std::string reply = "HTTP/1.1 " + std::to_string(status_) + " Moved\r\n" +
                                (location_.empty() ? "" : "Location: " + location_ + "\r\n") +
                                "Content-Type: text/html; charset=windows-1252\r\nContent-Length: " +
                                std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
            send(client, reply.data(), static_cast<int>(reply.size()), 0);
            shutdown(client, SD_SEND);
            while (recv(client, buffer, sizeof buffer, 0) > 0) {
            }
        }
    }

    int status_;
    std::string location_;
    SOCKET listener_ = INVALID_SOCKET;
    int port_ = 0;
    std::atomic<int> requests_{0};
    std::thread acceptor_;
};

// One GET to its end, as the plug-in's blocking routines wait for one.
std::string Fetch(const platform::HttpGet& request, platform::HttpFailureKind* failure = nullptr) {
    platform::HttpTransferPtr transfer = platform::StartHttpGet(request);
    while (!platform::HttpTransferEnded(*transfer)) platform::WaitForHttpProgress(10);
    if (failure) *failure = platform::HttpTransferFailure(*transfer).kind;
    return platform::HttpTransferText(*transfer);
}

class HttpTransfer : public ::testing::Test {
protected:
    // The host initialises COM on its thread; the tests stand in for it.
    static void SetUpTestSuite() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    static void TearDownTestSuite() { CoUninitialize(); }
    // The site's listing day turns at five in the morning.
    void SetUp() override { StayClearOfDayTurns(); }

    static platform::HttpGet Request(const std::string& listingId) {
        std::string url =
            "http://" + SiteAddress() + "/tv/listning.php?Periode=1&Dato=0&KanalID=" + listingId + "&4711";
        return platform::HttpGet{
            .proxySetting = "0", .url = url, .user = "", .password = "", .credentialsFlags = "1"};
    }
};

TEST_F(HttpTransfer, ReturnsTheBodyTheSiteSentWhateverItsStatusAndPace) {
    // The body is the page whatever its status; the status other than 200
    // is the failure the command tells.
    struct Row {
        const char* name;
        const char* listingId;
        platform::HttpFailureKind failure;
    };
    using Kind = platform::HttpFailureKind;
    const Row rows[] = {
        {"listing page", "1", Kind::None},
        {"404 error page", fault_id::NotFound, Kind::Status},
        {"500 error page", fault_id::ServerError, Kind::Status},
        {"empty body", fault_id::EmptyBody, Kind::None},
        {"slow page", fault_id::Slow, Kind::None},
        {"page that keeps coming for longer than 30 s", fault_id::Trickle, Kind::None},
        {"page without shows", fault_id::NoShows, Kind::None},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::string expected = ExpectedPage(row.listingId, "0");
        platform::HttpFailureKind failure = platform::HttpFailureKind::Other;
        std::string page = Fetch(Request(row.listingId), &failure);
        EXPECT_EQ(page.size(), expected.size());
        EXPECT_TRUE(page == expected) << page.substr(0, 200);
        EXPECT_EQ(failure, row.failure);
    }
}

TEST_F(HttpTransfer, APageOverTheSizeBoundIsRefusedWhetherItsLengthIsKnownOrNot) {
    struct Row {
        const char* name;
        const char* listingId;
        size_t bound;
    };
    const Row rows[] = {
        {"24 MB page with its length", fault_id::Huge, platform::MostPageBytes},
        {"20 MiB without a marker", fault_id::Markerless, platform::MostPageBytes},
        // The object keeps a body to itself until its end: it is measured then.
        {"a page one byte over a bound of its own size", "1", ExpectedPage("1", "0").size() - 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_GT(ExpectedPage(row.listingId, "0").size(), row.bound);
        platform::HttpGet request = Request(row.listingId);
        request.mostBodyBytes = row.bound;
        platform::HttpFailureKind failure = platform::HttpFailureKind::None;
        EXPECT_EQ(Fetch(request, &failure), "");
        EXPECT_EQ(failure, platform::HttpFailureKind::PageTooLarge);
    }
    platform::HttpGet atTheBound = Request("1");
    atTheBound.mostBodyBytes = ExpectedPage("1", "0").size();
    EXPECT_TRUE(Fetch(atTheBound) == ExpectedPage("1", "0"));
}

// A body written to a file: its bytes as they came from the object's
// stream, the bound measured on them, and a file that cannot be written.
TEST_F(HttpTransfer, ABodyWrittenToAFileKeepsItsBytesWithinTheBound) {
    char folder[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    const std::string file = std::string(folder) + "sendora-body-" + std::to_string(GetCurrentProcessId());
    const std::string page = ExpectedPage("1", "0");
    struct Row {
        const char* name;
        std::string path;
        size_t bound;
        platform::HttpFailureKind failure;
    };
    const Row rows[] = {
        {"a page at the bound", file, page.size(), platform::HttpFailureKind::None},
        {"one byte over", file, page.size() - 1, platform::HttpFailureKind::PageTooLarge},
        {"a folder that is not there", std::string(folder) + "sendora-none\\body", page.size(),
         platform::HttpFailureKind::BodyFile},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        platform::HttpGet request = Request("1");
        request.mostBodyBytes = row.bound;
        request.bodyFile = row.path;
        platform::HttpFailureKind failure = platform::HttpFailureKind::None;
        EXPECT_EQ(Fetch(request, &failure), "");
        EXPECT_EQ(failure, row.failure);
        if (row.failure == platform::HttpFailureKind::None) {
            std::string kept;
            HANDLE handle = CreateFileA(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
            ASSERT_NE(handle, INVALID_HANDLE_VALUE);
            char buffer[4096];
            DWORD got = 0;
            while (ReadFile(handle, buffer, sizeof buffer, &got, nullptr) && got > 0)
                kept.append(buffer, got);
            CloseHandle(handle);
            EXPECT_TRUE(kept == page) << kept.size() << " bytes, not " << page.size();
        }
    }
    DeleteFileA(file.c_str());
}

TEST_F(HttpTransfer, ABodyThatNeverEndsEndsAtTheDeadline) {
    // A byte every 5 s keeps the object's own stall bound from ever ending
    // it; a deadline of 12 s here (the product's is 120 s) does.
    RequestLog log;
    platform::HttpGet request = Request(fault_id::Endless);
    request.deadlineMilliseconds = 12000;
    DWORD start = GetTickCount();
    platform::HttpFailureKind failure = platform::HttpFailureKind::None;
    EXPECT_EQ(Fetch(request, &failure), "");
    DWORD took = GetTickCount() - start;
    EXPECT_EQ(failure, platform::HttpFailureKind::DeadlinePassed);
    // The object is asked every 10 ms: the end comes within a poll or two
    // of the deadline, and a second covers Wine's slowest turns.
    EXPECT_GE(took, 11900u);
    EXPECT_LT(took, 13000u);
    EXPECT_EQ(log.ListingRequestsSince().size(), 1u);
}

TEST_F(HttpTransfer, CharactersOutsideWindows1252BecomeQuestionMarksNotLookAlikes) {
    std::string page = Fetch(Request(fault_id::OutsideCp1252));
    EXPECT_TRUE(page == ExpectedPage(fault_id::OutsideCp1252, "0")) << page.substr(0, 200);
    EXPECT_NE(page.find("Gr?dina"), std::string::npos);  // ă, which a best fit writes as a
    EXPECT_NE(page.find("?ód? &amp; Kraków"), std::string::npos);
    EXPECT_NE(page.find("Rejsen til Ærø &amp; Fanø"), std::string::npos);  // UTF-8 æ ø å arrive whole
    EXPECT_EQ(page.find("Gradina"), std::string::npos);
}

TEST_F(HttpTransfer, FailuresEndWithTheEmptyTextWithinTheDefaultTimeOuts) {
    {
        SCOPED_TRACE("site down");
        SiteMode down("down");
        EXPECT_EQ(Fetch(Request("1")), "");
    }
    // The site holds either connection open for 120 s: the transfer ends at
    // the 30 s bound (the one before the headers, or the request object's
    // own on a stalled body), neither long before it nor long after.
    struct Row {
        const char* name;
        const char* listingId;
    };
    const Row rows[] = {
        {"server that never answers", fault_id::NeverAnswers},
        {"body that stalls", fault_id::StalledBody},
    };
    constexpr DWORD BoundMilliseconds = 30000, EarlyMargin = 1500, LateMargin = 10000;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RequestLog log;
        DWORD start = GetTickCount();
        EXPECT_EQ(Fetch(Request(row.listingId)), "");
        DWORD took = GetTickCount() - start;
        EXPECT_GE(took, BoundMilliseconds - EarlyMargin);
        EXPECT_LE(took, BoundMilliseconds + LateMargin);
        EXPECT_EQ(log.ListingRequestsSince().size(), 1u);  // one try, no retry
    }
}

TEST_F(HttpTransfer, AConnectionClosedMidBodyGivesTheTextThatArrived) {
    std::string whole = ExpectedPage(fault_id::CutMidBody, "0");
    EXPECT_EQ(Fetch(Request(fault_id::CutMidBody)), whole.substr(0, whole.size() / 2));
}

TEST_F(HttpTransfer, SeveralTransfersAreUnderWayAtOnce) {
    RequestLog log;
    std::vector<platform::HttpTransferPtr> transfers;
    for (int i = 0; i < 5; ++i) {
        platform::HttpGet request = Request(fault_id::Paced);
        request.url += std::to_string(i);
        transfers.push_back(platform::StartHttpGet(request));
    }
    std::string expected = ExpectedPage(fault_id::Paced, "0");
    for (auto& transfer : transfers) {
        while (!platform::HttpTransferEnded(*transfer)) platform::WaitForHttpProgress(10);
        EXPECT_TRUE(platform::HttpTransferText(*transfer) == expected);
    }
    double lastArrival = 0, firstAnswer = 1e18;
    int count = 0;
    for (const SiteTiming& timing : log.TimingsSince()) {
        if (timing.target.rfind("/tv/listning.php", 0) != 0) continue;
        ++count;
        lastArrival = std::max(lastArrival, timing.arrived);
        firstAnswer = std::min(firstAnswer, timing.answered);
    }
    EXPECT_EQ(count, 5);
    EXPECT_LT(lastArrival, firstAnswer);  // all five were at the site before the first was answered
}

TEST_F(HttpTransfer, AskingNeverWaitsAndReleasingOneUnderWayEndsItAtOnce) {
    RequestLog log;
    platform::HttpTransferPtr transfer = platform::StartHttpGet(Request(fault_id::NeverAnswers));
    DWORD start = GetTickCount();
    for (int i = 0; i < 50; ++i) EXPECT_FALSE(platform::HttpTransferEnded(*transfer));
    EXPECT_EQ(platform::HttpTransferText(*transfer), "");
    while (log.ListingRequestsSince().empty() && GetTickCount() - start < 10000) Sleep(10);
    ASSERT_EQ(log.ListingRequestsSince().size(), 1u);
    DWORD released = GetTickCount();
    transfer.reset();
    // Generous bounds: the site would hold the request for 120 s.
    EXPECT_LT(GetTickCount() - released, 5000u);
    EXPECT_LT(GetTickCount() - start, 15000u);
}

TEST_F(HttpTransfer, EveryProxyModeStillFetchesThePage) {
    // The request object is told the mode and refuses what it cannot use;
    // the transfer goes on either way (the proxy itself comes from outside).
    std::string listing = ExpectedPage("1", "0");
    for (const char* mode : {"0", "1", "2", "", "x", "99"}) {
        SCOPED_TRACE(std::string("mode \"") + mode + "\"");
        platform::HttpGet request = Request("1");
        request.proxySetting = mode;
        RequestLog log;
        EXPECT_TRUE(Fetch(request) == listing);
        EXPECT_EQ(log.ListingRequestsSince().size(), 1u);
    }
}

TEST_F(HttpTransfer, RedirectsAreFollowedAsTheRequestObjectFollowsThem) {
    // 301, 302 and 307 lead to the page they name; 303 and 308 give their
    // own body. A redirect without a location fails the request under Wine
    // (the libcurl layer gives its body instead).
    const std::string page = "http://" + SiteAddress() + "/tv/listning.php?Periode=1&Dato=0&KanalID=1&4711";
    enum Outcome { Followed, OwnBody, Failed };
    struct Row {
        int status;
        std::string location;
        Outcome outcome;
    };
    const Row rows[] = {
        {301, page, Followed}, {302, page, Followed}, {307, page, Followed},
        {303, page, OwnBody},  {308, page, OwnBody},  {302, "", Failed},
    };
    std::string listing = ExpectedPage("1", "0");
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.status) + (row.location.empty() ? " without a location" : ""));
        RedirectServer server(row.status, row.location);
        platform::HttpGet request = Request("1");
        request.url = server.Url();
        RequestLog log;
        std::string got = Fetch(request);
        EXPECT_EQ(server.Requests(), 1);
        if (row.outcome == Followed) {
            EXPECT_TRUE(got == listing) << got.substr(0, 200);
            EXPECT_EQ(log.ListingRequestsSince().size(), 1u);
        } else {
            EXPECT_EQ(got, row.outcome == OwnBody ? "eget svar " + std::to_string(row.status) : "");
            EXPECT_TRUE(log.ListingRequestsSince().empty());
        }
    }
}

TEST_F(HttpTransfer, CredentialsReachTheServerOnlyWhenTheyAreForTheServer) {
    struct Row {
        const char* name;
        const char* flags;
        const char* user;
        const char* password;
        bool userSent;
        bool admitted;
    };
    const Row rows[] = {
        {"for the server", "0", SiteUser, SitePassword, true, true},
        {"for the server, wrong password", "0", SiteUser, "forkert", true, false},
        {"for the proxy", "1", SiteUser, SitePassword, false, false},
        {"empty, for the server", "0", "", "", true, false},
    };
    std::string listing = ExpectedPage(fault_id::NeedsLogin, "0");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        platform::HttpGet request = Request(fault_id::NeedsLogin);
        request.credentialsFlags = row.flags;
        request.user = row.user;
        request.password = row.password;
        RequestLog log;
        std::string page = Fetch(request);

        auto requests = log.ListingRequestsSince();
        ASSERT_EQ(requests.size(), 1u);  // a 401 is not answered with a second try
        EXPECT_EQ(requests[0].hasUser, row.userSent);
        EXPECT_EQ(requests[0].user, row.userSent ? row.user : "");
        if (row.admitted) {
            EXPECT_TRUE(page == listing) << page.substr(0, 200);
        } else {
            EXPECT_NE(page.find("<title>401 Unauthorized</title>"), std::string::npos) << page;
        }
    }
}

}  // namespace
