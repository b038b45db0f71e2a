// The bounds of one run of the command, which waits for its downloads: a
// file is downloaded at most once in a run, and no download goes on past
// the run's deadline. Off until BoundRun: the library's downloads, which a
// host asks again minute after minute, are never bounded so.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace guide {

// From now on every download into a file counts against the run, which
// ends its downloads at `deadline` (on the steady clock, in milliseconds).
void BoundRun(uint64_t deadline);

// The milliseconds left before the run's deadline (0 once it has passed);
// -1 when the run is not bounded.
int64_t RunMillisecondsLeft();

enum class RunTry {
    Start,    // the download may start
    Tried,    // the run has downloaded into that file already
    TooLate,  // the run's deadline has passed: the channel is left out
};
// Whether the channel's download into `target` (the file's path) may start;
// Start counts it as the run's one try of that file. Without a bound every
// download may start.
RunTry TakeRunTry(const std::string& channel, const std::string& target);

// Notes that the run's deadline left the channel without its download:
// cut short, or never begun.
void NoteLeftOut(const std::string& channel);

// The channels left out, each once, in the order noted.
const std::vector<std::string>& LeftOutChannels();

}  // namespace guide
