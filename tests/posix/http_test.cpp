// The HTTP service against a server on 127.0.0.1 inside the test program.
#include "platform/http.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "tests/posix/loopback_server.h"
#include "tests/posix/posix_test_support.h"

namespace {

using posix_test::LoopbackServer;
using posix_test::ReceivedRequest;
using posix_test::Reply;

platform::HttpGet Get(const std::string& url, const std::string& proxy = "0", const std::string& flags = "1",
                      const std::string& user = "", const std::string& password = "") {
    platform::HttpGet request;
    request.proxySetting = proxy;
    request.url = url;
    request.user = user;
    request.password = password;
    request.credentialsFlags = flags;
    return request;
}

struct Outcome {
    bool ended = false;
    std::string text;
    platform::HttpFailureKind failure = platform::HttpFailureKind::None;
    uint64_t milliseconds = 0;
};

// Runs one transfer as the core does: ask whether it has ended, wait a
// little, ask again; gives up after `limitMs`.
Outcome Fetch(const platform::HttpGet& request, uint64_t limitMs = 20000) {
    uint64_t start = platform::SteadyMilliseconds();
    platform::HttpTransferPtr transfer = platform::StartHttpGet(request);
    EXPECT_NE(transfer, nullptr);
    Outcome outcome;
    while (!(outcome.ended = platform::HttpTransferEnded(*transfer)) &&
           platform::SteadyMilliseconds() - start < limitMs)
        platform::WaitForHttpProgress(100);
    outcome.text = platform::HttpTransferText(*transfer);
    outcome.failure = platform::HttpTransferFailure(*transfer).kind;
    outcome.milliseconds = platform::SteadyMilliseconds() - start;
    return outcome;
}

std::string Base64(const std::string& bytes) {
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        unsigned n = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) n |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size()) n |= static_cast<unsigned char>(bytes[i + 2]);
        out += digits[(n >> 18) & 63];
        out += digits[(n >> 12) & 63];
        out += i + 1 < bytes.size() ? digits[(n >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? digits[n & 63] : '=';
    }
    return out;
}

Reply Page(std::string body, std::vector<std::string> headers = {"Content-Type: text/html"}) {
    Reply reply;
    reply.body = std::move(body);
    reply.headers = std::move(headers);
    return reply;
}

Reply Redirect(int status, const std::string& location, const std::string& body = "moved") {
    Reply reply;
    reply.status = status;
    reply.reason = "Redirect";
    if (!location.empty()) reply.headers.push_back("Location: " + location);
    reply.body = body;
    return reply;
}

// Every test starts without any proxy from the environment; each sets what
// it needs.
class Http : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy",
                                 "ALL_PROXY", "no_proxy", "NO_PROXY"})
            environment_.Unset(name);
    }
    posix_test::ScopedEnvironment environment_;
};

TEST_F(Http, PagesArriveWholeWhateverTheirShape) {
    std::string big;
    for (int i = 0; big.size() < 3 * 1024 * 1024; ++i) big += "<tr><td>" + std::to_string(i) + "</td></tr>\n";
    struct Row {
        const char* name;
        Reply reply;
    };
    const Row rows[] = {
        {"small page", Page("<html>TV2</html>")},
        {"3 MiB page in many pieces", Page(big)},
        {"zero bytes inside", Page(std::string("a\0b\0c", 5))},
        {"body ended by the closing connection",
         [] {
             Reply reply = Page("no length given");
             reply.withLength = false;
             return reply;
         }()},
        {"empty body", Page("")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        LoopbackServer server([&](const ReceivedRequest&) { return row.reply; });
        Outcome outcome = Fetch(Get(server.Url("/tv/listning.php?Periode=1&Dato=0&KanalID=1&2100")));
        EXPECT_TRUE(outcome.ended);
        EXPECT_EQ(outcome.text, row.reply.body);
        ASSERT_EQ(server.Requests().size(), 1u);
        EXPECT_EQ(server.Requests()[0].method, "GET");
        EXPECT_EQ(server.Requests()[0].target, "/tv/listning.php?Periode=1&Dato=0&KanalID=1&2100");
    }
}

TEST_F(Http, TheStatusIsNotLookedAtSoAnErrorPageIsReturnedLikeAPage) {
    for (int status : {404, 500, 403}) {
        SCOPED_TRACE(status);
        LoopbackServer server([&](const ReceivedRequest&) {
            Reply reply = Page("<html>fejl " + std::to_string(status) + "</html>");
            reply.status = status;
            reply.reason = "Error";
            return reply;
        });
        Outcome outcome = Fetch(Get(server.Url("/missing")));
        EXPECT_TRUE(outcome.ended);
        EXPECT_EQ(outcome.text, "<html>fejl " + std::to_string(status) + "</html>");
    }
}

TEST_F(Http, OnlyCharsetUtf8IsDecodedAndEverythingElseKeepsItsBytes) {
    // "Børn € ☃" in UTF-8, and "Børn" in Windows-1252.
    const std::string utf8 = "B\xC3\xB8rn \xE2\x82\xAC \xE2\x98\x83";
    const std::string cp1252 = "B\xF8rn";
    struct Row {
        const char* contentType;
        std::string body;
        std::string expected;
    };
    const Row rows[] = {
        {"text/html; charset=utf-8", utf8, "B\xF8rn \x80 ?"},
        {"text/html;charset=utf-8", utf8, "B\xF8rn \x80 ?"},
        {"text/html; charset=UTF-8", utf8, "B\xF8rn \x80 ?"},
        {"text/html; charset=utf-8", "bad \xF8 byte", "bad ? byte"},
        {"text/html; charset=windows-1252", cp1252, cp1252},
        {"text/html; charset=iso-8859-1", cp1252, cp1252},
        {"text/html", utf8, utf8},
        {"text/html; charset=\"utf-8\"", utf8, utf8},
        {"text/html; Charset=utf-8", utf8, utf8},
        {"text/html; charset=utf-16", utf8, utf8},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.contentType);
        LoopbackServer server([&](const ReceivedRequest&) {
            return Page(row.body, {std::string("Content-Type: ") + row.contentType});
        });
        EXPECT_EQ(Fetch(Get(server.Url("/"))).text, row.expected);
    }
}

TEST_F(Http, RedirectsFollowedAsTheWindowsRequestObjectFollowsThem) {
    struct Row {
        const char* name;
        Reply first;
        std::string expected;
    };
    const Row rows[] = {
        {"301", Redirect(301, "/page"), "the page"},
        {"302", Redirect(302, "/page"), "the page"},
        {"307", Redirect(307, "/page"), "the page"},
        {"302 to an absolute URL", Redirect(302, "http://127.0.0.1:PORT/page"), "the page"},
        {"303 gives its own body", Redirect(303, "/page", "see other"), "see other"},
        {"308 gives its own body", Redirect(308, "/page", "permanent"), "permanent"},
        {"301 without a Location gives its own body", Redirect(301, "", "nowhere"), "nowhere"},
        {"302 to a file is refused", Redirect(302, "file:///etc/passwd"), ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        int port = 0;
        LoopbackServer server([&](const ReceivedRequest& request) {
            if (request.target == "/page") return Page("the page");
            Reply reply = row.first;
            for (std::string& header : reply.headers) {
                if (size_t at = header.find("PORT"); at != std::string::npos)
                    header.replace(at, 4, std::to_string(port));
            }
            return reply;
        });
        port = server.Port();
        Outcome outcome = Fetch(Get(server.Url("/start")));
        EXPECT_TRUE(outcome.ended);
        EXPECT_EQ(outcome.text, row.expected);
        bool followed = row.expected == "the page";
        ASSERT_EQ(server.Requests().size(), followed ? 2u : 1u);
        if (followed) {
            EXPECT_EQ(server.Requests()[1].target, "/page");
        }
    }
}

TEST_F(Http, UpToTenRedirectsAreFollowedAndAnEleventhFails) {
    // /hop/N redirects to /hop/N-1, and /hop/0 is the page.
    LoopbackServer server([](const ReceivedRequest& request) {
        int left = std::stoi(request.target.substr(5));
        return left == 0 ? Page("arrived")
                         : Redirect(left % 2 ? 301 : 307, "/hop/" + std::to_string(left - 1));
    });
    Outcome ten = Fetch(Get(server.Url("/hop/10")));
    EXPECT_TRUE(ten.ended);
    EXPECT_EQ(ten.text, "arrived");
    EXPECT_EQ(server.Requests().size(), 11u);

    Outcome eleven = Fetch(Get(server.Url("/hop/11")));
    EXPECT_TRUE(eleven.ended);
    EXPECT_EQ(eleven.text, "");
    EXPECT_EQ(server.Requests().size(), 11u + 11u);  // the eleventh Location is not asked for
}

TEST_F(Http, CredentialsGoToTheServerAsUtf8BasicOnlyWithFlagsZero) {
    // "Søren" and "pæs:kode" arrive here in Windows-1252, as the settings hold them.
    const std::string basicUtf8 = "Basic " + Base64("S\xC3\xB8ren:p\xC3\xA6s:kode");
    struct Row {
        const char* name;
        const char* flags;
        const char* user;
        const char* password;
        std::string expected;
    };
    const Row rows[] = {
        {"flags 0: the server, sent at once", "0", "S\xF8ren", "p\xE6s:kode", basicUtf8},
        {"flags 1: the proxy only", "1", "S\xF8ren", "p\xE6s:kode", ""},
        {"flags 0 without user and password", "0", "", "", ""},
        {"flags 0 with a password alone", "0", "", "hemmelig", "Basic " + Base64(":hemmelig")},
        {"a flag the request object refuses", "2", "S\xF8ren", "p\xE6s:kode", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        LoopbackServer server([](const ReceivedRequest&) { return Page("ok"); });
        EXPECT_EQ(Fetch(Get(server.Url("/"), "0", row.flags, row.user, row.password)).text, "ok");
        // One request: the Basic header goes with the first one, without a
        // challenge from the server.
        ASSERT_EQ(server.Requests().size(), 1u);
        EXPECT_EQ(server.Requests()[0].Header("authorization"), row.expected);
        EXPECT_FALSE(server.Requests()[0].Has("proxy-authorization"));
    }
}

TEST_F(Http, ServerCredentialsFollowARedirectOnlyWithinTheFirstOrigin) {
    LoopbackServer elsewhere([](const ReceivedRequest&) { return Page("elsewhere"); });
    LoopbackServer server([&](const ReceivedRequest& request) {
        if (request.target == "/away") return Redirect(302, elsewhere.Url("/page"));
        if (request.target == "/near") return Redirect(301, "/page");
        return Page("near");
    });
    EXPECT_EQ(Fetch(Get(server.Url("/near"), "0", "0", "bruger", "kode")).text, "near");
    ASSERT_EQ(server.Requests().size(), 2u);
    EXPECT_EQ(server.Requests()[1].Header("authorization"), "Basic " + Base64("bruger:kode"));

    EXPECT_EQ(Fetch(Get(server.Url("/away"), "0", "0", "bruger", "kode")).text, "elsewhere");
    ASSERT_EQ(elsewhere.Requests().size(), 1u);
    EXPECT_FALSE(elsewhere.Requests()[0].Has("authorization"));
}

TEST_F(Http, ModeZeroTakesTheComputersProxyWhichGetsTheProxyCredentials) {
    // The proxy answers for the site itself, after challenging for Basic.
    LoopbackServer proxy([](const ReceivedRequest& request) {
        if (!request.Has("proxy-authorization")) {
            Reply challenge = Page("who are you?", {"Proxy-Authenticate: Basic realm=\"proxy\""});
            challenge.status = 407;
            challenge.reason = "Proxy Authentication Required";
            return challenge;
        }
        return Page("through the proxy");
    });
    LoopbackServer site([](const ReceivedRequest&) { return Page("straight from the site"); });
    environment_.Set("http_proxy", proxy.Url(""));

    Outcome outcome = Fetch(Get(site.Url("/tv?x=1"), "0", "1", "S\xF8ren", "kode"));
    EXPECT_EQ(outcome.text, "through the proxy");
    EXPECT_TRUE(site.Requests().empty());
    std::vector<ReceivedRequest> seen = proxy.Requests();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().target, site.Url("/tv?x=1"));
    EXPECT_EQ(seen.back().Header("proxy-authorization"), "Basic " + Base64("S\xC3\xB8ren:kode"));
    for (const ReceivedRequest& request : seen) EXPECT_FALSE(request.Has("authorization"));

    // no_proxy names the hosts that are reached directly, also in mode 0.
    environment_.Set("no_proxy", "127.0.0.1");
    EXPECT_EQ(Fetch(Get(site.Url("/"), "0")).text, "straight from the site");
}

TEST_F(Http, ModeOneConnectsDirectlyWhateverHttpProxySays) {
    environment_.Set("http_proxy", "http://127.0.0.1:" + std::to_string(LoopbackServer::UnusedPort()));
    LoopbackServer site([](const ReceivedRequest&) { return Page("direct"); });
    EXPECT_EQ(Fetch(Get(site.Url("/"), "1")).text, "direct");
    // The same dead proxy in mode 0 shows that it would have been used.
    EXPECT_EQ(Fetch(Get(site.Url("/"), "0")).text, "");
    EXPECT_EQ(site.Requests().size(), 1u);
}

TEST_F(Http, SeveralTransfersAreUnderWayAtOnceAndAllEnd) {
    // The server holds each request until all of them have arrived, so only
    // transfers that overlap get "together"; one that waited for the one
    // before it would get "alone" after the server's 10 s.
    constexpr int Count = 5;
    std::mutex lock;
    std::condition_variable allThere;
    int arrived = 0;
    LoopbackServer server([&](const ReceivedRequest& request) {
        std::unique_lock<std::mutex> guard(lock);
        ++arrived;
        allThere.notify_all();
        bool together = allThere.wait_for(guard, std::chrono::seconds(10), [&] { return arrived >= Count; });
        return Page(std::string(together ? "together " : "alone ") + request.target);
    });
    std::vector<platform::HttpTransferPtr> transfers;
    for (int i = 0; i < Count; ++i)
        transfers.push_back(platform::StartHttpGet(Get(server.Url("/" + std::to_string(i)))));
    uint64_t start = platform::SteadyMilliseconds();
    for (;;) {
        int ended = 0;
        for (auto& transfer : transfers) ended += platform::HttpTransferEnded(*transfer) ? 1 : 0;
        if (ended == Count || platform::SteadyMilliseconds() - start > 30000) break;
        platform::WaitForHttpProgress(100);
    }
    for (int i = 0; i < Count; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(platform::HttpTransferEnded(*transfers[i]));
        EXPECT_EQ(platform::HttpTransferText(*transfers[i]), "together /" + std::to_string(i));
    }
}

TEST_F(Http, FailuresEndWithoutAPage) {
    struct Row {
        const char* name;
        std::string url;
    };
    const Row rows[] = {
        {"refused port", "http://127.0.0.1:" + std::to_string(LoopbackServer::UnusedPort()) + "/"},
        {"name that does not resolve", "http://sendora-test.invalid/"},
        {"not a URL", "not a url at all"},
        {"scheme other than HTTP", "file:///etc/hostname"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Outcome outcome = Fetch(Get(row.url), 15000);
        EXPECT_TRUE(outcome.ended);
        EXPECT_EQ(outcome.text, "");
        EXPECT_LT(outcome.milliseconds, 12000u);  // within the 10 s connection bound
    }
    // A refused loopback port is told at once, without any time-out.
    EXPECT_LT(Fetch(Get(rows[0].url)).milliseconds, 2000u);
}

TEST_F(Http, ARefusedConnectionAndAPageSayWhatTheyAre) {
    Outcome refused = Fetch(Get("http://127.0.0.1:" + std::to_string(LoopbackServer::UnusedPort()) + "/"));
    EXPECT_EQ(refused.failure, platform::HttpFailureKind::Unreachable);
    LoopbackServer server([](const ReceivedRequest&) { return Page("a page"); });
    Outcome page = Fetch(Get(server.Url("/page")));
    EXPECT_EQ(page.text, "a page");
    EXPECT_EQ(page.failure, platform::HttpFailureKind::None);
}

TEST_F(Http, ABodyLongerThanTheBoundIsRefusedWithOrWithoutItsLength) {
    constexpr size_t Bound = 100000;
    struct Row {
        const char* name;
        size_t bytes;
        bool withLength;
        bool refused;
    };
    const Row rows[] = {
        {"at the bound, with its length", Bound, true, false},
        {"at the bound, to the connection's end", Bound, false, false},
        {"one byte over, with its length", Bound + 1, true, true},
        {"one byte over, to the connection's end", Bound + 1, false, true},
        {"twenty times over", 20 * Bound, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        LoopbackServer server([&row](const ReceivedRequest&) {
            Reply reply = Page(std::string(row.bytes, 'x'));
            reply.withLength = row.withLength;
            return reply;
        });
        platform::HttpGet request = Get(server.Url("/page"));
        request.mostBodyBytes = Bound;
        Outcome outcome = Fetch(request);
        EXPECT_TRUE(outcome.ended);
        EXPECT_EQ(outcome.text.size(), row.refused ? 0 : row.bytes);
        EXPECT_EQ(outcome.failure, row.refused ? platform::HttpFailureKind::PageTooLarge : platform::HttpFailureKind::None);
    }
}

std::string FileBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// A body written to a file: its bytes as they came, never decoded, the
// bound and a length announced past it, the last hop's body after a
// redirect, and a file that cannot be written.
TEST_F(Http, ABodyWrittenToAFileKeepsItsBytesWithinTheBound) {
    posix_test::TempFolder folder;
    const std::string file = folder.Path() + "/guide.part";
    const std::string gzipLike("\x1F\x8B\x08\x00\xE6\xF8\x00\r\n\x80", 10);
    constexpr size_t Bound = 100000;
    struct Row {
        const char* name;
        Reply reply;
        std::string path;
        platform::HttpFailureKind failure;
        std::string kept;  // the file's bytes afterwards
    };
    Reply announced = Page(std::string(1000, 'x'), {"Content-Length: 3221225472"});
    announced.withLength = false;
    Reply pouring = Page(std::string(Bound + 1, 'x'));
    pouring.withLength = false;
    const Row rows[] = {
        {"bytes that are no text", Page(gzipLike, {"Content-Type: text/xml; charset=utf-8"}), file,
         platform::HttpFailureKind::None, gzipLike},
        {"a length announced past the bound", announced, file, platform::HttpFailureKind::PageTooLarge, ""},
        {"a body that runs past it", pouring, file, platform::HttpFailureKind::PageTooLarge, ""},
        {"an error page",
         [] {
             Reply r = Page("<html>500</html>");
             r.status = 500;
             r.reason = "Fejl";
             return r;
         }(),
         file, platform::HttpFailureKind::Status, "<html>500</html>"},
        {"a folder that is not there", Page("data"), folder.Path() + "/none/guide.part",
         platform::HttpFailureKind::BodyFile, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::ofstream(file, std::ios::binary) << "left from before";
        LoopbackServer server([&row](const ReceivedRequest&) { return row.reply; });
        platform::HttpGet request = Get(server.Url("/guide.xml.gz"));
        request.mostBodyBytes = Bound;
        request.bodyFile = row.path;
        Outcome outcome = Fetch(request);
        EXPECT_TRUE(outcome.ended);
        EXPECT_EQ(outcome.text, "");
        EXPECT_EQ(outcome.failure, row.failure);
        if (row.path == file && row.failure != platform::HttpFailureKind::PageTooLarge) {
            EXPECT_EQ(FileBytes(file), row.kept);
        }
        if (row.failure == platform::HttpFailureKind::PageTooLarge) {
            EXPECT_LE(FileBytes(file).size(), Bound);
        }
    }

    LoopbackServer server([](const ReceivedRequest& received) {
        return received.target == "/moved" ? Redirect(302, "/guide.xml", "a redirect's own body")
                                           : Page("<tv/>");
    });
    platform::HttpGet request = Get(server.Url("/moved"));
    request.bodyFile = file;
    EXPECT_EQ(Fetch(request).failure, platform::HttpFailureKind::None);
    EXPECT_EQ(FileBytes(file), "<tv/>");
}

TEST_F(Http, ABodyThatTricklesForEverEndsAtTheDeadline) {
    // A byte every 400 ms never lets the 30 s stall bound end it; with a
    // 3 s deadline (the product's is 120 s) the transfer ends then.
    LoopbackServer server([](const ReceivedRequest&) {
        Reply reply = Page("<html>");
        reply.withLength = false;
        reply.trickleEveryMs = 400;
        return reply;
    });
    platform::HttpGet request = Get(server.Url("/endless"));
    request.deadlineMilliseconds = 3000;
    Outcome outcome = Fetch(request, 20000);
    EXPECT_TRUE(outcome.ended);
    EXPECT_EQ(outcome.text, "");
    EXPECT_EQ(outcome.failure, platform::HttpFailureKind::DeadlinePassed);
    EXPECT_GE(outcome.milliseconds, 2900u);
    EXPECT_LT(outcome.milliseconds, 8000u);
    EXPECT_EQ(platform::TransferDeadlineMilliseconds, 120000);
}

TEST_F(Http, TheDeadlineCountsFromTheFirstRequestAcrossRedirects) {
    // Each hop answers after 1 s; with a 2.5 s deadline the third hop is
    // cut off, although no hop of its own took long.
    LoopbackServer server([](const ReceivedRequest& request) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        if (request.target == "/page") return Page("the page");
        return Redirect(302, request.target == "/first" ? "/second" : "/page");
    });
    platform::HttpGet request = Get(server.Url("/first"));
    request.deadlineMilliseconds = 2500;
    Outcome outcome = Fetch(request, 20000);
    EXPECT_EQ(outcome.text, "");
    EXPECT_EQ(outcome.failure, platform::HttpFailureKind::DeadlinePassed);
    EXPECT_LT(outcome.milliseconds, 3500u);
    request.deadlineMilliseconds = 5000;
    EXPECT_EQ(Fetch(request, 20000).text, "the page");
}

TEST_F(Http, DestroyingATransferUnderWayAbortsItAtOnce) {
    LoopbackServer server([](const ReceivedRequest&) {
        Reply silent;
        silent.neverAnswer = true;
        return silent;
    });
    platform::HttpTransferPtr transfer = platform::StartHttpGet(Get(server.Url("/silent")));
    uint64_t start = platform::SteadyMilliseconds();
    while (server.Requests().empty() && platform::SteadyMilliseconds() - start < 5000) {
        // Asking never waits, even while the server says nothing.
        uint64_t before = platform::SteadyMilliseconds();
        EXPECT_FALSE(platform::HttpTransferEnded(*transfer));
        EXPECT_LT(platform::SteadyMilliseconds() - before, 500u);
        platform::WaitForHttpProgress(50);
    }
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(platform::HttpTransferText(*transfer), "");  // nothing before the end

    uint64_t before = platform::SteadyMilliseconds();
    transfer.reset();
    EXPECT_LT(platform::SteadyMilliseconds() - before, 500u);
    // The connection is closed, so the server learns of the abort.
    for (int i = 0; i < 50 && server.ClosedByClient() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(server.ClosedByClient(), 1);
}

TEST_F(Http, WaitingSleepsNoLongerThanAskedWhenNothingIsUnderWay) {
    uint64_t before = platform::SteadyMilliseconds();
    platform::WaitForHttpProgress(200);
    uint64_t waited = platform::SteadyMilliseconds() - before;
    EXPECT_GE(waited, 150u);  // it does sleep: callers that loop on it do not spin
    EXPECT_LT(waited, 2000u);
}

// The one slow test: a server that accepts and never answers is given up
// after the 30 s that nothing arrives.
TEST_F(Http, AServerThatNeverAnswersEndsTheTransferAfterThirtySeconds) {
    LoopbackServer server([](const ReceivedRequest&) {
        Reply silent;
        silent.neverAnswer = true;
        return silent;
    });
    Outcome outcome = Fetch(Get(server.Url("/silent")), 60000);
    EXPECT_TRUE(outcome.ended);
    EXPECT_EQ(outcome.text, "");
    EXPECT_GE(outcome.milliseconds, 29000u);
    EXPECT_LT(outcome.milliseconds, 45000u);
}

// A body that stops coming after it has begun is given up after the 30 s
// that nothing more arrives, without the part that came.
TEST_F(Http, ABodyThatStallsAfterItHasBegunEndsTheTransferAfterThirtySeconds) {
    LoopbackServer server([](const ReceivedRequest&) {
        Reply stalled = Page(std::string(4000, 'x'));
        stalled.stallAfter = 1000;
        return stalled;
    });
    Outcome outcome = Fetch(Get(server.Url("/stalled")), 60000);
    EXPECT_TRUE(outcome.ended);
    EXPECT_EQ(outcome.text, "");
    EXPECT_GE(outcome.milliseconds, 29000u);
    EXPECT_LT(outcome.milliseconds, 45000u);
}

}  // namespace
