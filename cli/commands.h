// The commands that answer as the meters answer: each runs the meter
// functions once, over the core loaded as the library loads it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/arguments.h"
#include "guide/channel_download.h"

namespace cli {

// The exit statuses of every command.
inline constexpr int ExitAnswer = 0;
inline constexpr int ExitFailed = 1;  // an unknown channel, a failed download, a failed write
inline constexpr int ExitUsage = 2;

// Each prints its answer and returns its exit status.
int RunNow(const Arguments& arguments);
int RunRest(const Arguments& arguments);
int RunIcon(const Arguments& arguments);
int RunWaybar(const Arguments& arguments);
int RunFetch(const Arguments& arguments);

// One download a command makes itself: today's listing of a channel into its
// cache file, or a later day into a day file.
struct PlannedDownload {
    PlannedDownload(std::string channelKey, std::string offset, std::optional<guide::DayFile> file)
        : channel(std::move(channelKey)), dayOffset(std::move(offset)), dayFile(std::move(file)) {}

    std::string channel;
    std::string dayOffset = "0";
    std::optional<guide::DayFile> dayFile;  // nothing: the meters' cache file
    bool listingPageEmpty = false;          // after RunDownloads: the fetch failed
    std::optional<std::string> writeError;  // after RunDownloads: why its file could not be written
    guide::DownloadProblem problem;         // after RunDownloads: why it gave no listing
    std::string dayText;                    // after RunDownloads: what it got
    int shows = 0;
    int categoryPages = 0;
    uint64_t milliseconds = 0;  // after RunDownloads: how long it took
};

// Tells on standard error that the download's file could not be written,
// naming the file and why; false when it was written.
bool ReportFailedWrite(const PlannedDownload& download, const std::string& path);

// What a person reads of a download's problem: "the listings site answered
// 404 Not Found", "the page holds no listing: ...".
std::string ProblemText(const guide::DownloadProblem& problem);

// Tells on standard error why the channel's download gave no listing:
// "CHANNEL: problem (address)".
void ReportProblem(const std::string& channel, const guide::DownloadProblem& problem);

// How many downloads run at a time: enough to overlap the waits, few enough
// to be gentle with the site.
inline constexpr size_t MostDownloadsTogether = 6;

// Runs the downloads to their end, `together` at a time.
void RunDownloads(std::vector<PlannedDownload>& downloads, size_t together = MostDownloadsTogether);

// The "Program Oversigt" answer of a meter instance without its "%l" and
// page address.
std::string OverviewAnswer(int32_t instance, const std::string& kanal, const std::string& nummer,
                           const std::string& visning);

struct Percent {
    bool showOn = false;
    int gone = 0;  // 0 to 100
};

// The percent gone of the show on now, from a meter instance of its own.
Percent PercentGone(int32_t instance, const std::string& kanal);

// The channel a command names, "TV2" when it names none.
std::string ChannelOf(const Arguments& arguments);

// True when the program-ID table holds the channel of `kanal` (as the meters
// normalise it into its channel key).
bool IsKnownChannel(const std::string& kanal);

// `answer` without `suffix` at its end (as it is when the suffix is not there).
std::string WithoutSuffix(const std::string& answer, const std::string& suffix);

// Tells on standard error that the channel key is not in the program-ID table.
void ReportUnknownChannel(const std::string& channelKey);

// Starts counting the meters' downloads that fetch an empty listing page.
void BeginDownloadCount();

// Tells on standard error, a line a channel, why the meters' downloads
// gave no listing; false when each gave one.
bool ReportFailedDownloads();

}  // namespace cli
