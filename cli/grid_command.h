// `sendora grid`: the guide grid page of channels, as a file for a browser;
// `fetch --grid` writes it too.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/grid_page.h"

namespace cli {

// What a grid shows: a time of the listing day to begin at ("HH:MM"), how
// many hours, and which listing day after the current one.
struct GridRequest {
    std::optional<std::string> at;
    int hours = 6;
    int day = 0;
};

// The window of a grid at `now` (UTC minutes) over channels of one listing
// day: from the earliest start of the shows on at the moment asked for
// (`at`, else now; a later day passes a moment before its first show), but
// not before the half hour an hour ahead of the moment; `hours` long, cut
// at the day's last end. A moment no show runs at begins the window itself,
// at its half hour, but never before the day's first show.
GridWindow GridWindowOf(const std::vector<GridChannel>& channels, xmltv::Minutes now,
                        std::optional<xmltv::Minutes> at, int hours);

// Makes the channels' listing days ready as `find` does (downloading what
// is missing), then writes their grid page to `path` and prints that path;
// the exit status.
int WriteGridPage(const std::vector<std::string>& keys, const GridRequest& request, const std::string& path);

}  // namespace cli
