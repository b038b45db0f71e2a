// The meters' downloads: at most one per channel, run beside the meter
// calls. A call waits for a download it starts only as long as its front
// end allows (the library 2 s, so the host never freezes); a download that
// takes longer goes on between calls and the next call that comes along
// finishes it: writes its file and loads it into GuideTextTable.
#pragma once

#include <cstdint>
#include <string>

namespace guide {

// How long one meter call may spend on downloads, in milliseconds, from
// the moment it first finishes or starts one; negative: until they end. The
// library's 1900 leaves the rest of the call (at most a few milliseconds)
// within the 2 s that a call may hold the host.
void SetDownloadWait(int milliseconds);

// The wait of one meter call. Its clock starts when the call first moves a
// download on, and every download the call finishes or starts shares it.
class CallWait {
public:
    // Starts the clock, unless it runs already.
    void Begin();
    // The milliseconds left (starting the clock); negative when there is
    // no limit.
    int64_t Remaining();

private:
    bool begun_ = false;
    uint64_t start_ = 0;
};

// True while the meters' download of this channel is under way.
bool DownloadUnderWay(const std::string& channel);

// Starts the meters' download of the channel (none may be under way) and
// waits for it within the call's wait: true when it ended in that time, its
// file written; false when it goes on, to be finished between calls.
bool DownloadWithinWait(const std::string& channel, const std::string& lastDayEnd, const std::string& dayOffset,
                        CallWait& wait);

// The meters' CACHETVGUIDE: loads the channel's cache file into its
// GuideTextTable element, downloading it first when it is missing. While
// the channel's download is under way, or when the download outlasts the
// call's wait, the element stays as it is and the call answers from it.
void LoadChannelGuide(const std::string& channel, CallWait& wait);

// Moves every download under way on as far as what has arrived allows,
// never waiting; the work counts against the call's wait. A download that
// ends here, after the call that started it has stopped waiting, has its
// file loaded into its GuideTextTable element, which counts as a reload of
// that listing id. Does nothing when called from inside a wait of its own
// (the platform may dispatch the host's messages there).
void FinishArrivedDownloads(CallWait& wait);

// True while any download is under way; cheap enough for every meter call.
bool AnyDownloadUnderWay();

// Aborts every download under way; nothing more is written or loaded.
void AbortDownloads();

// How many downloads, since the start, fetched an empty listing page.
int EmptyListingPages();

}  // namespace guide
