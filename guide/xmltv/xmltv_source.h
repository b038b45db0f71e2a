// The XMLTV guide as the listings source: when the ListingsSource setting
// names one, a channel's download reads it in place of the site's pages and
// writes the guide files of every channel key it holds, for every listing
// day it holds, in one go. A guide at an http(s) address is fetched first
// and kept in the cache folder for the downloads of the next hours.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "guide/channel_download.h"
#include "platform/http.h"

namespace guide::xmltv {

// The ListingsSource setting: empty for the listings site.
std::string ListingsSource();

struct SourceOutcome {
    std::string problem;  // why the guide gave this channel nothing; empty when it gave its day
    platform::HttpFailure fetchFailure;  // why its address gave no guide, when that was the problem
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

class GuideRead;

// A channel's download's share in one read of the guide at `source` (a
// path, a "file://" address, or an http(s) one): the downloads that ask
// while a read is under way share it, so the guide is fetched and read once
// for all of them. Once read it writes the cache file of the current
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

    // Moves the read on for one slice (or asks whether the fetch has
    // ended); true once the guide is read and the files written (or it
    // failed), never waiting.
    bool Advance();
    const SourceOutcome& Outcome() const { return outcome_; }

private:
    void StartRead();
    void Finish();

    std::string source_;
    std::string channel_;
    int dayNumber_;
    std::optional<DayFile> target_;
    SourceOutcome outcome_;
    std::shared_ptr<GuideRead> read_;
    std::shared_ptr<GuideRead> ahead_;  // a read under way that this one waits for
    bool finished_ = false;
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
    platform::HttpFailure fetchFailure;  // why its address gave no guide, when that was the problem
    std::vector<SourceChannel> channels;
};

// Reads the whole guide at `source` (for the command, which may wait; an
// address's kept copy when it serves, else fetched) and gives its channels
// in the document's order; no guide file is written.
SourceChannels ReadSourceChannels(const std::string& source);

}  // namespace guide::xmltv
