// What the subcommands share: the exit statuses, the meters' answers
// without their links, the channels named, and how a failure is told.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cli/arguments.h"
#include "cli/output.h"
#include "guide/channel_download.h"
#include "guide/download_batch.h"

namespace cli {

// The exit statuses of every command.
inline constexpr int ExitAnswer = 0;
inline constexpr int ExitFailed = 1;  // an unknown channel, a failed download, a failed write
inline constexpr int ExitUsage = 2;

// Tells on standard error that the download's file could not be written,
// naming the file and why; false when it was written.
bool ReportFailedWrite(const guide::PlannedDownload& download, const std::string& path);

// What a person reads of a download's problem: "the listings site answered
// 404 Not Found", "the page holds no listing: ...".
std::string ProblemText(const guide::DownloadProblem& problem);

// Tells on standard error why the channel's download gave no listing:
// "CHANNEL: problem (address)".
void ReportProblem(const std::string& channel, const guide::DownloadProblem& problem);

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

// The channel's listing id as the meters look it up ("999" for none).
std::string ListingIdOf(const std::string& kanal);

// True when the program-ID table holds the channel of `kanal` (as the meters
// normalise it into its channel key).
bool IsKnownChannel(const std::string& kanal);

// The channel keys of the channels named, each once in the order named;
// each unknown one is told on standard error and left out, and sets
// `anyUnknown`.
std::vector<std::string> KnownChannelKeys(const std::vector<std::string>& named, bool& anyUnknown);

// How the arguments ask the site's texts to be shown.
TextForm FormOf(const Arguments& arguments);

// `answer` without `suffix` at its end (as it is when the suffix is not there).
std::string WithoutSuffix(const std::string& answer, const std::string& suffix);

// The path of the channel's logo picture, round ("rund") or square
// ("firkant"), as the "Ikon" meter answers it without its page address;
// given whether the file is there or not.
std::string LogoPath(const std::string& kanal, const std::string& form);

// Tells on standard error that the channel key is not in the program-ID table.
void ReportUnknownChannel(const std::string& channelKey);

// The channel's Round logo file from the "Ikon" meter of `instance`, as the
// file service takes a path, when that file exists; else empty.
std::string ChannelLogoFile(int32_t instance, const std::string& key);

// Writes `contents` as the file `path` names, replacing it whole (through a
// link the user made, to the file behind it; another user's link is not
// followed); false when it could not, which it tells on standard error.
bool WriteWholeOutput(const std::string& path, const std::string& contents);

// Tells on standard error, a line a channel, why the meters' downloads
// gave no listing; false when each gave one.
bool ReportFailedDownloads();

}  // namespace cli
