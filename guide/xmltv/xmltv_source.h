// The XMLTV guide as the listings source: when the ListingsSource setting
// names one, a channel's download reads it in place of the site's pages and
// writes the guide files of every channel key it holds, for every listing
// day it holds, in one go.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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

// The most milliseconds one Advance reads the guide for, so that a large
// guide is read beside the meter calls, as a page arrives, and no call
// holds its host past its bound; and the most nodes, for clocks that do not
// move (the tests').
inline constexpr int ReadSliceMilliseconds = 50;
inline constexpr size_t ReadSliceNodes = 200000;

// One read of the guide at `source` (a path; "file://" addresses too) for a
// channel's download. Once read it writes the cache file of the current
// listing day and the day files ("Dage") of the later ones of every key in
// the program-ID table that finds its channel. `channel`'s own file
// (`target`, or its cache file for nothing) is what the outcome tells of;
// it is left for the caller to write when the guide did not give it.
class SourceRead {
public:
    SourceRead(const std::string& source, const std::string& channel, int dayNumber,
               std::optional<DayFile> target);
    ~SourceRead();
    SourceRead(const SourceRead&) = delete;
    SourceRead& operator=(const SourceRead&) = delete;

    // Reads on for one slice; true once the guide is read and the files
    // written (or it failed), never waiting.
    bool Advance();
    const SourceOutcome& Outcome() const { return outcome_; }

private:
    void Finish();

    std::string channel_;
    int dayNumber_;
    std::optional<DayFile> target_;
    SourceOutcome outcome_;
    struct Reading;
    std::unique_ptr<Reading> reading_;
    bool finished_ = false;
    int slices_ = 0;
};

// One channel of the guide: its id and first display name (UTF-8), and the
// keys of the program-ID table that answer to it.
struct SourceChannel {
    std::string id;
    std::string name;
    std::vector<std::string> keys;
};

struct SourceChannels {
    std::string problem;  // why the guide could not be read; empty when it was
    std::vector<SourceChannel> channels;
};

// Reads the whole guide at `source` (for the command, which may wait) and
// gives its channels in the document's order.
SourceChannels ReadSourceChannels(const std::string& source);

}  // namespace guide::xmltv
