// The HTTP service over libcurl's multi interface: every transfer of the
// process is one easy handle in one multi handle, moved on from the caller's
// thread whenever it asks whether a transfer has ended. libcurl is opened at
// the first transfer (curl_library.h); without it every transfer ends at
// once as not started.
//
// It behaves as the Windows request object does for the library: the proxy
// mode and the credentials with their target flag, 301, 302 and 307 followed
// up to 10 times, 303 and 308 answered with their own body, the status not
// looked at otherwise, and the body decoded as UTF-8 only when Content-Type
// says charset=utf-8. Like the core that calls it, it runs on one thread:
// the multi handle is not shared between threads.
#include "platform/http.h"

#include <errno.h>
#include <poll.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>
#include <unistd.h>

#include <string_view>

#include "platform/clock.h"
#include "platform/posix/curl_library.h"
#include "text/text.h"

namespace platform {

struct HttpTransfer {
    CURL* easy = nullptr;
    bool inMulti = false;
    bool ended = false;
    bool succeeded = false;
    HttpFailureKind failure = HttpFailureKind::None;
    size_t mostBodyBytes = MostPageBytes;
    int redirects = 0;
    uint64_t deadline = 0;  // steady milliseconds
    std::string origin;  // where the server credentials may go: the first URL's scheme, host and port
    std::string body;
    std::string page;
    FILE* bodyFile = nullptr;  // where the body goes when the request names a file
    uint64_t bodyFileBytes = 0;
    std::string bodyFileProblem;  // why the file could not be written
    // Why it failed, for the command: curl's code, the last status line.
    CURLcode result = CURLE_OK;
    bool notStarted = false;
    bool tooManyRedirects = false;
    long status = 0;
    std::string statusReason;
};

namespace {

constexpr long ConnectTimeoutMs = 10000;
// A transfer ends when less than a byte a second has arrived for 30 s: a
// response that has not begun, or a body that has stopped.
constexpr long StalledSeconds = 30;
constexpr int MostRedirects = 10;

// libcurl's functions; only called once a transfer has its easy handle,
// which `Multi()` has made sure of.
const posix::CurlLibrary& Calls() { return *posix::Curl(); }

// One multi handle for the process, made at the first transfer, which opens
// libcurl too; null when libcurl is missing. It is never cleaned up: it has
// to outlive every transfer, also those that static objects own until the
// very end of the process.
CURLM* Multi() {
    static CURLM* multi = [] {
        const posix::CurlLibrary* curl = posix::Curl();
        return curl == nullptr ? nullptr : curl->multiInit();
    }();
    return multi;
}

// A body past the bound is refused at its first byte too many: curl then
// ends the transfer with a write error, and nothing more is kept.
size_t AppendBody(char* data, size_t size, size_t count, void* to) {
    HttpTransfer& transfer = *static_cast<HttpTransfer*>(to);
    size_t bytes = size * count;
    uint64_t kept = transfer.bodyFile != nullptr ? transfer.bodyFileBytes : transfer.body.size();
    if (bytes > transfer.mostBodyBytes - kept) {
        transfer.failure = HttpFailureKind::PageTooLarge;
        return CURL_WRITEFUNC_ERROR;
    }
    if (transfer.bodyFile != nullptr) {
        if (fwrite(data, 1, bytes, transfer.bodyFile) != bytes) {
            transfer.failure = HttpFailureKind::BodyFile;
            transfer.bodyFileProblem = strerror(errno);
            return CURL_WRITEFUNC_ERROR;
        }
        transfer.bodyFileBytes += bytes;
        return bytes;
    }
    transfer.body.append(data, bytes);
    return bytes;
}

// Keeps the reason text of each status line ("HTTP/1.1 404 Not Found"), the
// last hop's in the end; the other headers are not looked at.
size_t ReadHeader(char* data, size_t size, size_t count, void* transfer) {
    std::string_view line(data, size * count);
    if (line.compare(0, 5, "HTTP/") == 0) {
        size_t code = line.find(' ');
        size_t reason = code == std::string_view::npos ? code : line.find(' ', code + 1);
        std::string text(reason == std::string_view::npos ? std::string_view() : line.substr(reason + 1));
        while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
        static_cast<HttpTransfer*>(transfer)->statusReason = text;
    }
    return size * count;
}

// Scheme, host and port of a URL ("http://127.0.0.1:80"), the empty text
// when it does not parse.
std::string OriginOf(const char* url) {
    CURLU* parsed = Calls().url();
    if (parsed == nullptr) return {};
    std::string origin;
    if (Calls().urlSet(parsed, CURLUPART_URL, url, 0) == CURLUE_OK) {
        for (CURLUPart part : {CURLUPART_SCHEME, CURLUPART_HOST, CURLUPART_PORT}) {
            char* piece = nullptr;
            if (Calls().urlGet(parsed, part, &piece, CURLU_DEFAULT_PORT) == CURLUE_OK) {
                origin += piece;
                origin += '|';
            }
            Calls().free(piece);
        }
    }
    Calls().urlCleanup(parsed);
    return origin;
}

// The request object decodes a body as UTF-8 only when Content-Type says
// charset=utf-8, with "charset" in small letters; charset="utf-8" or a
// <meta> tag leave the bytes as they are (as Windows-1252).
bool SaysUtf8(const char* contentType) {
    if (contentType == nullptr) return false;
    std::string_view type = contentType;
    size_t at = type.find("charset");
    if (at == std::string_view::npos) return false;
    at += 7;
    while (at < type.size() && type[at] == ' ') ++at;
    if (at >= type.size() || type[at] != '=') return false;
    ++at;
    while (at < type.size() && type[at] == ' ') ++at;
    std::string_view value = type.substr(at, type.find_first_of("; \t", at) - at);
    return value.size() == 5 && strncasecmp(value.data(), "utf-8", 5) == 0;
}

// The credentials as curl takes them: UTF-8, for the server as Basic sent
// with the first request, or for the proxy alone. Empty user and password
// send none. The UTF-8 copies are wiped once curl has its own.
void ApplyCredentials(CURL* easy, const HttpGet& request) {
    if (request.user.empty() && request.password.empty()) return;
    bool server = request.credentialsFlags == "0";
    bool proxy = request.credentialsFlags == "1";
    if (!server && !proxy) return;  // the request object refuses any other target
    std::string user = text::Cp1252ToUtf8(request.user);
    std::string password = text::Cp1252ToUtf8(request.password);
    if (server) {
        Calls().easySetopt(easy, CURLOPT_USERNAME, user.c_str());
        Calls().easySetopt(easy, CURLOPT_PASSWORD, password.c_str());
        Calls().easySetopt(easy, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
    } else {
        // The proxy's challenge picks the scheme (Basic, Digest, NTLM,
        // Negotiate), as the Windows client answers one.
        Calls().easySetopt(easy, CURLOPT_PROXYUSERNAME, user.c_str());
        Calls().easySetopt(easy, CURLOPT_PROXYPASSWORD, password.c_str());
        Calls().easySetopt(easy, CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_ANY));
    }
    explicit_bzero(password.data(), password.size());
}

void Configure(HttpTransfer& transfer, const HttpGet& request) {
    CURL* easy = transfer.easy;
    Calls().easySetopt(easy, CURLOPT_URL, request.url.c_str());
    Calls().easySetopt(easy, CURLOPT_PRIVATE, &transfer);
    Calls().easySetopt(easy, CURLOPT_WRITEFUNCTION, AppendBody);
    Calls().easySetopt(easy, CURLOPT_WRITEDATA, &transfer);
    Calls().easySetopt(easy, CURLOPT_HEADERFUNCTION, ReadHeader);
    Calls().easySetopt(easy, CURLOPT_HEADERDATA, &transfer);
    Calls().easySetopt(easy, CURLOPT_NOSIGNAL, 1L);
    // Redirects are followed here, by the request object's rule; a Location
    // may lead to another HTTP page only, never to a file or another scheme.
    Calls().easySetopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    Calls().easySetopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    Calls().easySetopt(easy, CURLOPT_CONNECTTIMEOUT_MS, ConnectTimeoutMs);
    Calls().easySetopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    Calls().easySetopt(easy, CURLOPT_LOW_SPEED_TIME, StalledSeconds);
    // The whole transfer's bound, from its start: a body that keeps coming
    // a byte now and then passes the stall bound for ever. Each redirect's
    // hop starts the clock anew, so the hops set it by what is left.
    transfer.deadline = platform::SteadyMilliseconds() + static_cast<uint64_t>(request.deadlineMilliseconds);
    Calls().easySetopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(request.deadlineMilliseconds));
    transfer.mostBodyBytes = request.mostBodyBytes;
    if (!request.bodyFile.empty()) {
        // A length announced past the bound is refused before the body.
        Calls().easySetopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.mostBodyBytes));
        transfer.bodyFile = fopen(request.bodyFile.c_str(), "wbe");
        if (transfer.bodyFile == nullptr) {
            transfer.failure = HttpFailureKind::BodyFile;
            transfer.bodyFileProblem = strerror(errno);
        }
    }
    Calls().easySetopt(easy, CURLOPT_USERAGENT, "Mozilla/4.0 (compatible; Sendora)");
    // Mode 1 connects directly: the empty proxy overrides http_proxy. Every
    // other mode leaves curl's default, the computer's proxy configuration
    // (the http_proxy and no_proxy environment).
    if (request.proxySetting == "1") Calls().easySetopt(easy, CURLOPT_PROXY, "");
    ApplyCredentials(easy, request);
    transfer.origin = OriginOf(request.url.c_str());
}

// Closes the body's file; a failed close (the disk full at the last write)
// fails a transfer that had not failed.
void CloseBodyFile(HttpTransfer& transfer) {
    if (transfer.bodyFile == nullptr) return;
    bool closed = fclose(transfer.bodyFile) == 0;
    transfer.bodyFile = nullptr;
    if (!closed && transfer.failure == HttpFailureKind::None) {
        transfer.failure = HttpFailureKind::BodyFile;
        transfer.bodyFileProblem = strerror(errno);
    }
}

void End(HttpTransfer& transfer, bool succeeded) {
    if (transfer.inMulti) Calls().multiRemoveHandle(Multi(), transfer.easy);
    transfer.inMulti = false;
    transfer.ended = true;
    CloseBodyFile(transfer);
    transfer.succeeded = succeeded && transfer.failure == HttpFailureKind::None;
    transfer.body.clear();
    transfer.body.shrink_to_fit();
}

// Starts the next hop of a redirect on the same easy handle, which keeps the
// options and the first hop's deadline; credentials for the server go to
// the first URL's origin only, as curl would do when it followed the
// redirect itself.
bool FollowRedirect(HttpTransfer& transfer, const std::string& location) {
    Calls().multiRemoveHandle(Multi(), transfer.easy);
    transfer.inMulti = false;
    if (OriginOf(location.c_str()) != transfer.origin) {
        Calls().easySetopt(transfer.easy, CURLOPT_USERNAME, nullptr);
        Calls().easySetopt(transfer.easy, CURLOPT_PASSWORD, nullptr);
    }
    Calls().easySetopt(transfer.easy, CURLOPT_URL, location.c_str());
    uint64_t now = platform::SteadyMilliseconds();
    if (now >= transfer.deadline) {
        transfer.failure = HttpFailureKind::DeadlinePassed;
        return false;
    }
    Calls().easySetopt(transfer.easy, CURLOPT_TIMEOUT_MS, static_cast<long>(transfer.deadline - now));
    transfer.body.clear();
    if (transfer.bodyFile != nullptr) {
        // The file holds the last hop's body only.
        fflush(transfer.bodyFile);
        if (ftruncate(fileno(transfer.bodyFile), 0) != 0) return false;
        rewind(transfer.bodyFile);
        transfer.bodyFileBytes = 0;
    }
    if (Calls().multiAddHandle(Multi(), transfer.easy) != CURLM_OK) return false;
    transfer.inMulti = true;
    return true;
}

// Handles one completed easy handle: the page, a failure, or the next hop.
// True when a hop has started.
bool Complete(HttpTransfer& transfer, CURLcode result) {
    transfer.result = result;
    if (result != CURLE_OK) {
        // The stall bound ends a transfer with the same code as the deadline.
        // curl may time the start from the multi handle's last reading of its
        // clock, a little before ours: a time-out within a second of the
        // deadline is the deadline's.
        constexpr uint64_t DeadlineSlackMilliseconds = 1000;
        if (result == CURLE_OPERATION_TIMEDOUT && transfer.failure == HttpFailureKind::None &&
            platform::SteadyMilliseconds() + DeadlineSlackMilliseconds >= transfer.deadline)
            transfer.failure = HttpFailureKind::DeadlinePassed;
        End(transfer, false);
        return false;
    }
    long status = 0;
    Calls().easyGetinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status);
    transfer.status = status;
    char* location = nullptr;
    Calls().easyGetinfo(transfer.easy, CURLINFO_REDIRECT_URL, &location);
    if ((status == 301 || status == 302 || status == 307) && location != nullptr) {
        if (transfer.redirects == MostRedirects) {
            transfer.tooManyRedirects = true;
            End(transfer, false);
            return false;
        }
        ++transfer.redirects;
        if (FollowRedirect(transfer, location)) return true;
        End(transfer, false);
        return false;
    }
    char* contentType = nullptr;
    Calls().easyGetinfo(transfer.easy, CURLINFO_CONTENT_TYPE, &contentType);
    transfer.page = SaysUtf8(contentType) ? text::Utf8ToCp1252(transfer.body) : std::move(transfer.body);
    End(transfer, true);
    return false;
}

// Moves every transfer on as far as it goes without waiting, and completes
// those that have ended; a redirect's next hop gets a second round at once.
void Drive() {
    CURLM* multi = Multi();
    for (int round = 0; round < 2; ++round) {
        int running = 0;
        Calls().multiPerform(multi, &running);
        bool restarted = false;
        int queued = 0;
        while (CURLMsg* message = Calls().multiInfoRead(multi, &queued)) {
            if (message->msg != CURLMSG_DONE) continue;
            // The message goes away with its handle: take what it says first.
            CURL* easy = message->easy_handle;
            CURLcode result = message->data.result;
            HttpTransfer* transfer = nullptr;
            Calls().easyGetinfo(easy, CURLINFO_PRIVATE, &transfer);
            if (transfer != nullptr && Complete(*transfer, result)) restarted = true;
        }
        if (!restarted) break;
    }
}

}  // namespace

void HttpTransferRelease::operator()(HttpTransfer* transfer) const {
    if (transfer == nullptr) return;
    // Removing a handle under way aborts it and closes its connection.
    if (transfer->inMulti) Calls().multiRemoveHandle(Multi(), transfer->easy);
    if (transfer->easy != nullptr) Calls().easyCleanup(transfer->easy);
    if (transfer->bodyFile != nullptr) fclose(transfer->bodyFile);
    delete transfer;
}

HttpTransferPtr StartHttpGet(const HttpGet& request) {
    HttpTransferPtr transfer(new HttpTransfer);
    CURLM* multi = Multi();
    transfer->easy = multi == nullptr ? nullptr : Calls().easyInit();
    if (transfer->easy == nullptr) {
        transfer->ended = true;
        transfer->notStarted = true;
        return transfer;
    }
    Configure(*transfer, request);
    if (transfer->failure == HttpFailureKind::BodyFile) {
        End(*transfer, false);
        return transfer;
    }
    if (Calls().multiAddHandle(multi, transfer->easy) != CURLM_OK) {
        transfer->ended = true;
        transfer->notStarted = true;
        return transfer;
    }
    transfer->inMulti = true;
    return transfer;
}

bool HttpTransferEnded(HttpTransfer& transfer) {
    if (!transfer.ended) Drive();
    return transfer.ended;
}

std::string HttpTransferText(HttpTransfer& transfer) {
    return transfer.ended && transfer.succeeded ? transfer.page : std::string();
}

HttpFailure HttpTransferFailure(HttpTransfer& transfer) {
    if (!transfer.ended) return {};
    // The page bound and the deadline, which this layer enforces itself.
    if (transfer.failure != HttpFailureKind::None) return {transfer.failure, 0, transfer.bodyFileProblem};
    if (transfer.notStarted) return {HttpFailureKind::NotStarted, 0, {}};
    if (transfer.tooManyRedirects) return {HttpFailureKind::Other, 0, "more than 10 redirects"};
    switch (transfer.result) {
        case CURLE_OK:
            if (transfer.status == 200) return {};
            return {HttpFailureKind::Status, transfer.status, transfer.statusReason};
        case CURLE_COULDNT_CONNECT:
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return {HttpFailureKind::Unreachable, 0, {}};
        case CURLE_OPERATION_TIMEDOUT:
            return {HttpFailureKind::TimedOut, 0, {}};
        case CURLE_PARTIAL_FILE:
        case CURLE_RECV_ERROR:
        case CURLE_GOT_NOTHING:
            return {HttpFailureKind::CutOff, 0, {}};
        case CURLE_FILESIZE_EXCEEDED:
            return {HttpFailureKind::PageTooLarge, 0, {}};
        default:
            return {HttpFailureKind::Other, 0, Calls().easyStrerror(transfer.result)};
    }
}

void WaitForHttpProgress(int milliseconds) {
    if (milliseconds <= 0) return;
    // Nothing can be under way before the first transfer has opened libcurl:
    // a plain sleep, so that asking opens nothing.
    CURLM* multi = posix::CurlOpened() ? Multi() : nullptr;
    if (multi == nullptr) {
        poll(nullptr, 0, milliseconds);
        return;
    }
    Calls().multiPoll(multi, nullptr, 0, milliseconds, nullptr);
}

}  // namespace platform
