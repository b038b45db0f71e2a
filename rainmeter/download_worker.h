// The plug-in's downloads on a thread of its own: Rainmeter runs every
// skin's measures in series on its one thread, so a measure never waits
// there for the site. The worker runs each channel's whole download (pages,
// scrape, cache file) and tells Rainmeter's thread when it has ended; the
// meters' rules and the load of the file stay on Rainmeter's thread.
#pragma once

#include <cstdint>
#include <string>

namespace rainmeter {

// Hands every download of the meters to the worker from now on (the
// worker thread starts with the first one).
void UseDownloadWorker();

// Lets every download go at once: the worker aborts them and ends, without
// being waited for; it keeps the plug-in loaded until it has ended.
void StopDownloadWorker();

// How the channel's latest download that Rainmeter's thread has taken
// back ended: its number (0: none yet, counting up over all channels) and
// whether it failed (no listing: no answer, an error or empty page; or its
// file not written).
struct Arrival {
    uint64_t number = 0;
    bool failed = false;
};
Arrival LatestArrival(const std::string& channel);

}  // namespace rainmeter
