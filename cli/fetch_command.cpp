// `sendora fetch`: today's listing of channels downloaded now.
#include <algorithm>

#include "cli/command_support.h"
#include "cli/grid_command.h"
#include "cli/output.h"
#include "guide/cache_file.h"
#include "guide/download_batch.h"
#include "meters/parameters.h"
#include "platform/console.h"
#include "text/text.h"

namespace cli {
namespace {

std::string ApplyGrid(Arguments& arguments, const OptionValue& value) {
    if (value.path.empty()) return "--grid needs a file name";
    arguments.gridPath = value.path;
    return {};
}

constexpr Option Options[] = {{"--grid", true, ApplyGrid}};

int RunFetch(const Arguments& arguments) {
    std::vector<std::string> kanals = arguments.channels;
    if (kanals.empty()) kanals.push_back("TV2");
    int status = ExitAnswer;
    // A channel named twice is fetched once.
    std::vector<guide::PlannedDownload> downloads;
    for (const std::string& kanal : kanals) {
        std::string key = meters::ChannelKey(kanal);
        if (!IsKnownChannel(kanal)) {
            ReportUnknownChannel(key);
            status = ExitFailed;
        } else if (std::none_of(downloads.begin(), downloads.end(),
                                [&key](const guide::PlannedDownload& d) { return d.channel == key; })) {
            downloads.push_back({key, "0", std::nullopt});
        }
    }
    guide::RunDownloads(downloads);
    // One line a channel: what it got, how long it took, and its file; the
    // reason on standard error when it got no listing.
    for (const guide::PlannedDownload& download : downloads) {
        std::string got;
        if (download.problem.Any()) {
            ReportProblem(download.channel, download.problem);
            status = ExitFailed;
            got = "no listing";
        } else {
            got = download.dayText + ", " + std::to_string(download.shows) +
                  (download.shows == 1 ? " show, " : " shows, ") + std::to_string(download.categoryPages) +
                  (download.categoryPages == 1 ? " category, " : " categories, ") +
                  std::to_string(download.milliseconds / 1000) + "." +
                  std::to_string(download.milliseconds / 100 % 10) + " s";
        }
        if (ReportFailedWrite(download, guide::CacheFilePath(download.channel))) {
            status = ExitFailed;
            continue;
        }
        platform::WriteStandardOutput(
            text::Cp1252ToUtf8(WithoutControls(download.channel + ": " + got + ": ")) +
            PathAsUtf8(WithoutControls(guide::CacheFilePath(download.channel))) + "\n");
    }
    // The grid page of the channels fetched, for a timer that keeps it fresh.
    if (arguments.gridPath) {
        std::vector<std::string> keys;
        for (const guide::PlannedDownload& download : downloads) keys.push_back(download.channel);
        if (WriteGridPage(keys, GridRequest{}, *arguments.gridPath) != ExitAnswer) status = ExitFailed;
    }
    return status;
}

}  // namespace

extern const Subcommand FetchCommand = {
    .word = "fetch",
    .synopsis = "fetch [CHANNEL...]",
    .summary = "download today's listing now",
    .options = Options,
    .help =
        "Usage: sendora fetch [CHANNEL...] [--grid FILE]\n"
        "Downloads today's listing of each CHANNEL (TV2 when left out) now, as the meters do\n"
        "when a channel's file is missing, and prints one line for each: the listing day it\n"
        "got, its shows and category pages, the time taken and where the file is; or, on\n"
        "standard error, why it got no listing.\n"
        "\n"
        "  --grid FILE  then writes the grid page of these channels (as 'sendora grid') to\n"
        "               FILE, replaced whole when it is done\n",
    .run = RunFetch,
};

}  // namespace cli
