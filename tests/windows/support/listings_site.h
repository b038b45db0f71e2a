// The sample listings site as Windows tests see it: its address (the build's
// listings host), its state folder with the request log and the fault mode,
// the channel ids reserved for faults, and what the site says Sendora should
// end up with for a page.
#pragma once

#include <string>
#include <vector>

namespace wintest {

// Channel ids that make the site answer one request with a fault; a test
// maps a channel name to one of them with AddProgramId.
namespace fault_id {
inline constexpr const char* Slow = "901";           // a few seconds before and during the body
inline constexpr const char* Trickle = "902";        // body over about 40 s, never 30 s without data
inline constexpr const char* Paced = "903";          // every page, listing and category, after 0.4 s
inline constexpr const char* NotFound = "904";       // 404 with an HTML error page
inline constexpr const char* ServerError = "905";    // 500 with an HTML error page
inline constexpr const char* EmptyBody = "906";      // 200 with no body
inline constexpr const char* CutMidBody = "907";     // half the promised body, then closed
inline constexpr const char* StalledBody = "908";    // half the body, then silence
inline constexpr const char* NoShows = "920";        // "Der blev ikke fundet nogen udsendelser."
inline constexpr const char* Huge = "930";           // tens of MB of page head
inline constexpr const char* Markerless = "931";     // 20 MiB without a marker
inline constexpr const char* OutsideCp1252 = "940";  // titles outside Windows-1252, sent as UTF-8
inline constexpr const char* Controls = "941";       // line breaks and escapes in fields and the day text
inline constexpr const char* NeverAnswers = "950";   // accepts and holds the connection silent
inline constexpr const char* Endless = "951";        // the body a byte every 5 s, never ending
inline constexpr const char* NeedsLogin = "960";     // 401 without Basic "seer" / "hemmelig kode"
inline constexpr const char* EmptyLate = "970";      // 200 with no body, after 3 s
inline constexpr const char* ErrorLate = "971";      // 500 with an HTML error page, after 3 s
}  // namespace fault_id

inline constexpr const char* SiteUser = "seer";
inline constexpr const char* SitePassword = "hemmelig kode";

// The listings host the DLL was built for, such as 127.0.0.1:47080.
std::string SiteAddress();

// The site's state folder from SENDORA_SITE_STATE (a Unix path) as a Wine
// path with a trailing backslash; fails the test when the variable is unset.
std::string SiteStateFolder();

// One line of the site's request log.
struct SiteRequest {
    std::string method;
    std::string target;  // path with query
    std::string user;    // Basic user name, empty when none came
    bool hasUser = false;
};

// When the site had a request, and when it had sent its answer, in seconds
// of the site's own steady clock.
struct SiteTiming {
    double arrived = 0;
    double answered = 0;
    std::string target;
};

// The requests that reach the site after the log was opened.
class RequestLog {
public:
    RequestLog();
    // The timings of the requests answered since construction, in order of
    // their answers.
    std::vector<SiteTiming> TimingsSince() const;
    // Every request since construction, in order of arrival.
    std::vector<SiteRequest> Since() const;
    // Only the listing page requests ("/tv/listning.php") since construction.
    std::vector<SiteRequest> ListingRequestsSince() const;

private:
    size_t start_ = 0;
    size_t timingsStart_ = 0;
};

// A per-run fault mode ("down", "slow", ...) for the lifetime of the object.
// "down" waits until the site has closed its listening socket, and the
// destructor waits until it listens again.
class SiteMode {
public:
    explicit SiteMode(const std::string& mode);
    ~SiteMode();
    SiteMode(const SiteMode&) = delete;
    SiteMode& operator=(const SiteMode&) = delete;
};

// Holds the site's clock at the local date and time `moment` ("YYYY-MM-DD
// HH:MM:SS") for the lifetime of the object: the listing days it serves are
// those of that moment (its pages depend on the date alone). The destructor
// gives it its clock back.
class SiteClock {
public:
    explicit SiteClock(const std::string& moment);
    ~SiteClock();
    SiteClock(const SiteClock&) = delete;
    SiteClock& operator=(const SiteClock&) = delete;
};

// The body of a plain GET of `target` from the site, over a socket of its
// own (not the request object under test); fails the test on any error.
std::string SiteGet(const std::string& target);

// The page text (Windows-1252, characters outside it as "?") that a listing
// request for this channel id, day offset and optional category number gets.
std::string ExpectedPage(const std::string& listingId, const std::string& dayOffset,
                         const std::string& categoryNumber = "");

// The cache file that a download of that page writes, without its source
// line: show lines and channel info line, each with CR LF. The categories
// are the enabled category numbers.
std::string ExpectedGuide(const std::string& listingId, const std::string& dayOffset,
                          const std::vector<std::string>& categoryNumbers = {});

// Adds (or changes) one row of Sendora's program-ID table in the registry.
void AddProgramId(const std::string& channelKey, const std::string& listingId);

}  // namespace wintest
