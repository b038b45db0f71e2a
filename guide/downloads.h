// The meters' downloads: at most one per channel, run beside the meter
// calls. A call waits for a download it starts only as long as its front
// end allows (the library 2 s, so the host never freezes); a download that
// takes longer goes on between calls and the next call that comes along
// finishes it: writes its file and loads it into GuideTextTable.
//
// The host may enter any export while another is still running on the same
// thread (the request object's poll dispatches the host's messages). So
// only the outermost call moves downloads on and removes them, and an abort
// asked for inside a call is carried out when that outermost call returns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "guide/channel_download.h"

namespace guide {

// How long one meter call may spend on downloads, in milliseconds, from
// the moment it first finishes or starts one; negative: until they end. The
// library's 1900 leaves the rest of the call (at most a few milliseconds)
// within the 2 s that a call may hold the host.
void SetDownloadWait(int milliseconds);

// Where a front end whose host's thread may never wait runs the downloads:
// `start` takes a channel's download over (to run all of it, pages, scrape
// and file, elsewhere) and returns at once, false when it cannot; `ended`
// answers without waiting whether the channel's download it took has ended,
// its file written or not; `abort` lets every one it took go, at once. The
// meters' rules stay here: which download starts when, one a channel, the
// tries, and the load of a finished file on the caller's thread.
struct DownloadHandOver {
    std::function<bool(const std::string& channel, const std::string& lastDayEnd,
                       const std::string& dayOffset)>
        start;
    std::function<bool(const std::string& channel)> ended;
    std::function<void()> abort;
};
// From now on every download starts through `handOver` and no call waits
// for one: it ends between calls, and FinishArrivedDownloads loads its file.
// An empty `start` runs them here again, as by default.
void HandDownloadsOver(DownloadHandOver handOver);

// The two downloads of one try of a meter: the listing day of a missing
// cache file, and the next listing day once the cached one is over. Used
// as bits of a set.
enum class DownloadKind : uint8_t { ListingDay = 1, NextDay = 2 };

// One meter call, from its start to its return: its wait on downloads, the
// downloads its meter instance may still start, and the call depth (an
// abort asked for while any call is running waits for the outermost one to
// return). Made on the stack of each meter call.
class CallWait {
public:
    CallWait();
    ~CallWait();
    CallWait(const CallWait&) = delete;
    CallWait& operator=(const CallWait&) = delete;

    // Starts the clock, unless it runs already.
    void Begin();
    // The milliseconds left (starting the clock), within the run's bound
    // (guide/run_bound.h) when it has one; negative when there is no limit.
    int64_t Remaining();

    // Counts this call's downloads in `tried`, the set of DownloadKind bits
    // of the meter instance's current try: a kind in the set is not started
    // again in that try. Without it, every kind may start.
    void CountTriesIn(uint8_t& tried) { tried_ = &tried; }
    // True unless the instance's try has started or joined a download of
    // this kind; either way, the kind counts as tried from now on.
    bool TakeTry(DownloadKind kind);

private:
    bool begun_ = false;
    uint64_t start_ = 0;
    uint8_t* tried_ = nullptr;
};

// True while the meters' download of this channel is under way.
bool DownloadUnderWay(const std::string& channel);

enum class DownloadPermit {
    UnderWay,  // the channel's download is under way: the call shares it
    Tried,     // the call's try has had this kind already: none starts
    Start,     // the call may start it (DownloadWithinWait)
};
// Whether a meter call may start the channel's download of `kind`; a
// download under way counts as this try's download of its own kind.
// In a bounded run, a cache file is downloaded once, whatever the kind.
DownloadPermit AskToDownload(const std::string& channel, DownloadKind kind, CallWait& wait);

// Starts the meters' download of the channel (after AskToDownload allowed
// it; nothing starts while one is under way), and waits for it within
// the call's wait: true when it ended in that time, its file written;
// false when it goes on, to be finished between calls, or never started.
// A download that fails to start or to finish (out of memory) is gone, as
// if it had never begun.
// One that the run's deadline cuts short is aborted, its channel left out.
bool DownloadWithinWait(const std::string& channel, const std::string& lastDayEnd,
                        const std::string& dayOffset, DownloadKind kind, CallWait& wait);

// The meters' CACHETVGUIDE: loads the channel's cache file into its
// GuideTextTable element, downloading it first when it is missing. While
// the channel's download is under way (which counts as this call's
// listing-day try), or when the download outlasts the call's wait, the
// element stays as it is and the call answers from it.
void LoadChannelGuide(const std::string& channel, CallWait& wait);

// Moves every download under way on as far as what has arrived allows,
// never waiting; the work counts against the call's wait. A download that
// ends here, after the call that started it has stopped waiting, has its
// file loaded into its GuideTextTable element, which counts as a reload of
// that listing id. Once the run's deadline has passed, the downloads under
// way are aborted instead, their channels left out. Does nothing inside
// another call's wait.
void FinishArrivedDownloads(CallWait& wait);

// True while any download is under way; cheap enough for every meter call.
bool AnyDownloadUnderWay();

// How many downloads are under way.
size_t DownloadsUnderWay();

// Aborts every download under way; nothing more is written or loaded.
// Asked for while a call is running, it is carried out when the outermost
// call returns.
void AbortDownloads();

// Lets every download under way go without a word to the platform: no
// abort, no release, nothing waited for. For the library's unload notice,
// where calls into the request object are not allowed; what is under way
// goes on in the request object, which calls nothing of ours.
void AbandonDownloads();

// How many downloads, since the start, fetched an empty listing page.
int EmptyListingPages();

// By channel, why its last download gave no listing (a channel whose last
// download gave one is not there).
const std::map<std::string, DownloadProblem>& DownloadProblems();
// Forgets them: for a caller that tells only of the downloads after it.
void ForgetDownloadProblems();

}  // namespace guide
