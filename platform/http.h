// HTTP service: GETs through the system's HTTP client, run beside the
// caller. A transfer is started, asked whether it has ended (never waiting),
// and read once it has; several may be under way at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace platform {

// Every transfer ends at the latest this long after its start, whatever
// still arrives: a listing page comes whole within a second or two, the
// bounds before the headers and on a stalled body are 30 s each, and 120 s
// leaves a slow but healthy site four times that, while a body that
// trickles a byte now and then can hold a channel's download for two
// minutes at most.
inline constexpr int64_t TransferDeadlineMilliseconds = 120000;

// The most bytes of a page's body: the site's listing and category pages
// are 5 to 100 KB, so 8 MiB is eighty times the largest; a longer body
// ends the transfer without a page: as it comes with libcurl, before it can
// fill the memory; once it has come with the Windows request object, which
// keeps a body to itself until then (the deadline bounds how long).
inline constexpr size_t MostPageBytes = 8 * 1024 * 1024;

struct HttpGet {
    std::string proxySetting;      // the proxy mode: "0" the computer's proxy, "1" direct
    std::string url;
    std::string user;              // the credentials, first argument
    std::string password;          // second argument; never logged
    std::string credentialsFlags;  // "0": for the server, "1": for the proxy
    // The bounds above; only the tests of the platform layers make them smaller.
    int64_t deadlineMilliseconds = TransferDeadlineMilliseconds;
    size_t mostBodyBytes = MostPageBytes;
    // When set, the body's bytes go to this file as they are, never decoded
    // (a compressed document stays so), and the transfer has no text: a
    // body far larger than a page, which memory should not hold. The file
    // is replaced at the start and holds what came, whatever the outcome;
    // the caller looks at the failure before using it.
    std::string bodyFile;
};

// One GET under way. Each platform defines it; its owner destroys it, which
// aborts what is still in flight and releases everything it holds.
struct HttpTransfer;
struct HttpTransferRelease {
    void operator()(HttpTransfer* transfer) const;
};
using HttpTransferPtr = std::unique_ptr<HttpTransfer, HttpTransferRelease>;

// Starts the GET and returns at once: the proxy mode, the URL and the
// credentials applied as given, each step whatever the one before did.
// Never null; a transfer that could not start has ended, with no page.
HttpTransferPtr StartHttpGet(const HttpGet& request);

// True once the transfer has ended, with its page or with a failure. Never
// waits. A transfer ends on its own within the client's time-outs: a
// response that has not begun within 30 s, or a body that stops for 30 s,
// ends it without a page; so does its deadline, and a body longer than the
// request's bound.
bool HttpTransferEnded(HttpTransfer& transfer);

// The page of an ended transfer in Windows-1252 (characters the code page
// lacks become "?"); the empty text on any failure, before the end and for
// a body written to its file.
std::string HttpTransferText(HttpTransfer& transfer);

// Why a transfer gave no page, or a page that was not a plain answer. The
// library's meters never ask (an error page is scraped like any other);
// the command tells a person.
enum class HttpFailureKind {
    None,            // a 200 answer, whole (or the transfer has not ended)
    NotStarted,      // the client could not make the request
    Unreachable,     // refused, or no route to the host or its name
    TimedOut,        // no answer, or a body that stalled, within the bound
    CutOff,          // the connection ended before the whole body had come
    Status,          // an answer with an HTTP status other than 200
    PageTooLarge,    // the body ran past the size bound, or announced a length past it
    DeadlinePassed,  // the body had not come whole at the transfer's deadline
    RequestObject,   // the Windows request object's own error, as its code
    BodyFile,        // the body's file could not be written (reason: the system's words)
    Other,           // anything else the client reports, in its words
};

struct HttpFailure {
    HttpFailureKind kind = HttpFailureKind::None;
    long code = 0;       // Status: the HTTP status; RequestObject: the HRESULT
    std::string reason;  // Status: the reason text ("Not Found"); Other: the client's words
};

// Why the ended transfer failed, or kind None. Cheap; may ask the client
// once more for the status of a page that came.
HttpFailure HttpTransferFailure(HttpTransfer& transfer);

// Sleeps at most `milliseconds`, less when a transfer may have moved on.
void WaitForHttpProgress(int milliseconds);

// How often a waiting caller asks its transfers whether they have ended.
inline constexpr int HttpPollMilliseconds = 10;

}  // namespace platform
