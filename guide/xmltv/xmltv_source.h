// The XMLTV guide as the listings source: when the ListingsSource setting
// names one, a channel's download reads it in place of the site's pages and
// writes the guide files of every channel key it holds, for every listing
// day it holds, in one go.
#pragma once

#include <optional>
#include <string>

#include "guide/channel_download.h"

namespace guide::xmltv {

// The ListingsSource setting: empty for the listings site.
std::string ListingsSource();

struct SourceOutcome {
    std::string problem;  // why the guide gave this channel nothing; empty when it gave its day
    std::string dayText;
    int shows = 0;
    bool written = false;  // the requested file was written from the guide
};

// Reads the guide at `source` (a path; "file://" addresses too) and writes
// the cache file of the current listing day and the day files ("Dage") of
// the later ones of every key in the program-ID table that finds its
// channel. `channel`'s own file (`target`, or its cache file for nothing)
// is what the outcome tells of; it is left for the caller to write when the
// guide did not give it.
SourceOutcome ConvertSource(const std::string& source, const std::string& channel, int dayNumber,
                            const std::optional<DayFile>& target);

}  // namespace guide::xmltv
