// Downloads that a caller waits for to their end, a few at a time: the
// command's, which has no host to keep answering.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "guide/channel_download.h"

namespace guide {

// One download of a batch: today's listing of a channel into its cache
// file, or a later day into a day file.
struct PlannedDownload {
    PlannedDownload(std::string channelKey, std::string offset, std::optional<DayFile> file)
        : channel(std::move(channelKey)), dayOffset(std::move(offset)), dayFile(std::move(file)) {}

    std::string channel;
    std::string dayOffset = "0";
    std::optional<DayFile> dayFile;         // nothing: the meters' cache file
    bool listingPageEmpty = false;          // after RunDownloads: the fetch failed
    std::optional<std::string> writeError;  // after RunDownloads: why its file could not be written
    DownloadProblem problem;                // after RunDownloads: why it gave no listing
    std::string dayText;                    // after RunDownloads: what it got
    int shows = 0;
    int categoryPages = 0;
    uint64_t milliseconds = 0;  // after RunDownloads: how long it took
    bool leftOut = false;       // after RunDownloads: the run's deadline kept it from its end
};

// How many downloads run at a time: enough to overlap the waits, few enough
// to be gentle with the site.
inline constexpr size_t MostDownloadsTogether = 6;

// Runs the downloads to their end, `together` at a time (at least one),
// and fills in what each got. In a bounded run (guide/run_bound.h) a file
// the run has downloaded already is not downloaded again, and at the run's
// deadline the downloads under way are aborted and the rest never start:
// each is left out, its file as it was.
void RunDownloads(std::vector<PlannedDownload>& downloads, size_t together = MostDownloadsTogether);

}  // namespace guide
