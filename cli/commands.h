// The commands that answer as the meters answer: each runs the meter
// functions once, over the core loaded as the library loads it.
#pragma once

#include "cli/arguments.h"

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

// Tells on standard error that the meters' downloads since
// BeginDownloadCount fetched empty listing pages; false when none did.
bool ReportFailedDownloads();

}  // namespace cli
