#include "guide/downloads.h"

#include <algorithm>
#include <exception>
#include <map>
#include <memory>

#include "guide/cache_file.h"
#include "guide/cache_refresh.h"
#include "guide/channel_download.h"
#include "guide/guide_text_table.h"
#include "guide/run_bound.h"
#include "platform/clock.h"
#include "platform/http.h"

namespace guide {
namespace {

struct UnderWay {
    std::unique_ptr<ChannelDownload> download;  // null: handed over
    DownloadKind kind;
};

// Every piece of the module's state. Made once and never destroyed: at the
// process's exit nothing is aborted or released, which a request object may
// not survive then; an unload aborts them first.
struct DownloadsState {
    int wait = 1900;
    int emptyListingPages = 0;
    // The problem of each channel's last download, while it lasts: for the
    // command to tell; one entry a channel at most.
    std::map<std::string, DownloadProblem> problems;
    // Meter calls running now, nested ones included.
    int callDepth = 0;
    // True while a call waits or moves the downloads on: the platform's poll
    // may dispatch the host's messages, and a meter call coming in from there
    // must not move the same downloads on under the one that is running.
    bool movingOn = false;
    // An abort asked for inside a call, for when the outermost one returns.
    bool abortAsked = false;
    // Keyed by channel name, as the cache file is. A download stays here
    // only while it outlasts the wait of the call that started it.
    std::map<std::string, UnderWay> downloads;
    DownloadHandOver handOver;
};

DownloadsState& State() {
    static auto* state = new DownloadsState;
    return *state;
}

class MovingOn {
public:
    MovingOn() { State().movingOn = true; }
    ~MovingOn() { State().movingOn = false; }
};

// Aborts and releases every download. The map is emptied before the first
// is destroyed: releasing a request object may let a call in, which must
// find a map that is whole.
void AbortNow() {
    DownloadsState& state = State();
    state.abortAsked = false;
    std::map<std::string, UnderWay> doomed;
    doomed.swap(state.downloads);
    if (state.handOver.abort) state.handOver.abort();
}

// Aborts a download that the run's deadline has cut short, noting its
// channel left out; the next download's place in the map.
std::map<std::string, UnderWay>::iterator LeaveOut(std::map<std::string, UnderWay>::iterator at) {
    NoteLeftOut(at->first);
    return State().downloads.erase(at);
}

enum class Progress { Going, Ended, Failed };

// Moves one download on: Ended once its file is written; Failed when it
// could not go on (out of memory), having written nothing.
Progress MoveOn(ChannelDownload& download) {
    try {
        if (!download.Advance()) return Progress::Going;
    } catch (const std::exception&) {
        return Progress::Failed;
    }
    if (download.ListingPageEmpty()) ++State().emptyListingPages;
    if (download.Problem().Any())
        State().problems[download.Channel()] = download.Problem();
    else
        State().problems.erase(download.Channel());
    return Progress::Ended;
}

// A download here or handed over, moved on or asked about, never waiting.
Progress MoveOn(const std::string& channel, UnderWay& underWay) {
    if (underWay.download) return MoveOn(*underWay.download);
    return State().handOver.ended(channel) ? Progress::Ended : Progress::Going;
}

}  // namespace

void HandDownloadsOver(DownloadHandOver handOver) { State().handOver = std::move(handOver); }

void SetDownloadWait(int milliseconds) { State().wait = milliseconds; }

CallWait::CallWait() { ++State().callDepth; }

CallWait::~CallWait() {
    DownloadsState& state = State();
    if (--state.callDepth == 0 && state.abortAsked) AbortNow();
}

void CallWait::Begin() {
    if (begun_) return;
    begun_ = true;
    start_ = platform::SteadyMilliseconds();
}

int64_t CallWait::Remaining() {
    Begin();
    int64_t runLeft = RunMillisecondsLeft();
    int wait = State().wait;
    if (wait < 0) return runLeft;
    uint64_t spent = platform::SteadyMilliseconds() - start_;
    int64_t left = spent >= static_cast<uint64_t>(wait) ? 0 : static_cast<int64_t>(wait - spent);
    return runLeft < 0 ? left : std::min(left, runLeft);
}

bool CallWait::TakeTry(DownloadKind kind) {
    if (tried_ == nullptr) return true;
    auto bit = static_cast<uint8_t>(kind);
    bool open = (*tried_ & bit) == 0;
    *tried_ = static_cast<uint8_t>(*tried_ | bit);
    return open;
}

bool DownloadUnderWay(const std::string& channel) { return State().downloads.count(channel) != 0; }

bool AnyDownloadUnderWay() { return !State().downloads.empty(); }

size_t DownloadsUnderWay() { return State().downloads.size(); }

DownloadPermit AskToDownload(const std::string& channel, DownloadKind kind, CallWait& wait) {
    auto at = State().downloads.find(channel);
    if (at != State().downloads.end()) {
        // The meters on a channel share its download: waiting for it is
        // this try's download of that kind.
        wait.TakeTry(at->second.kind);
        return DownloadPermit::UnderWay;
    }
    if (!wait.TakeTry(kind)) return DownloadPermit::Tried;
    // Both kinds go into the cache file, which a bounded run downloads once.
    return TakeRunTry(channel, CacheFilePath(channel)) == RunTry::Start ? DownloadPermit::Start
                                                                        : DownloadPermit::Tried;
}

bool DownloadWithinWait(const std::string& channel, const std::string& lastDayEnd, const std::string& dayOffset,
                        DownloadKind kind, CallWait& wait) {
    DownloadsState& state = State();
    if (state.downloads.count(channel) != 0) return false;
    wait.Begin();
    if (state.handOver.start) {
        // Listed before it starts, as below; taken off again when it cannot.
        auto listed = state.downloads.emplace(channel, UnderWay{nullptr, kind}).first;
        bool started = false;
        try {
            started = state.handOver.start(channel, lastDayEnd, dayOffset);
        } catch (const std::exception&) {
        }
        if (!started) state.downloads.erase(listed);
        return false;
    }
    std::map<std::string, UnderWay>::iterator at;
    try {
        // In the map before it first moves on: a meter call coming in from
        // the poll finds the channel's download under way.
        auto download = std::make_unique<ChannelDownload>(channel, lastDayEnd, dayOffset);
        at = state.downloads.emplace(channel, UnderWay{std::move(download), kind}).first;
    } catch (const std::exception&) {
        return false;  // never begun: nothing under way, nothing written
    }
    // A call that came in from inside another call's wait does not wait.
    if (state.movingOn) return false;
    MovingOn guard;
    for (;;) {
        // Only the call that set movingOn removes downloads, and an abort
        // waits for the outermost call: `at` stays valid through the poll.
        Progress progress = MoveOn(*at->second.download);
        if (progress != Progress::Going) {
            state.downloads.erase(at);
            return progress == Progress::Ended;
        }
        int64_t left = wait.Remaining();
        if (left == 0) {
            if (RunMillisecondsLeft() == 0) LeaveOut(at);
            return false;
        }
        platform::WaitForHttpProgress(left < 0 || left > platform::HttpPollMilliseconds
                                          ? platform::HttpPollMilliseconds
                                          : static_cast<int>(left));
    }
}

void LoadChannelGuide(const std::string& channel, CallWait& wait) {
    if (DownloadUnderWay(channel)) {
        AskToDownload(channel, DownloadKind::ListingDay, wait);  // shares it
        return;
    }
    int32_t index = GuideIndex(channel);
    if (!GuideCacheFileExists(channel)) {
        if (AskToDownload(channel, DownloadKind::ListingDay, wait) != DownloadPermit::Start) return;
        if (!DownloadWithinWait(channel, "0", "0", DownloadKind::ListingDay, wait)) return;
    }
    LoadGuideFile(channel, index);
}

void FinishArrivedDownloads(CallWait& wait) {
    DownloadsState& state = State();
    if (state.movingOn || state.downloads.empty()) return;
    wait.Begin();
    MovingOn guard;
    for (auto at = state.downloads.begin(); at != state.downloads.end();) {
        Progress progress = MoveOn(at->first, at->second);
        if (progress == Progress::Going) {
            if (RunMillisecondsLeft() == 0)
                at = LeaveOut(at);
            else
                ++at;
            continue;
        }
        std::string channel = at->first;
        at = state.downloads.erase(at);
        // Failed: nothing was written; the meters that waited for it answer
        // anew at their next call all the same.
        if (progress == Progress::Failed) continue;
        // Finished between calls: load it now, and let every meter on the
        // channel know at its next call.
        int32_t index = GuideIndex(channel);
        LoadGuideFile(channel, index);
        CountGuideReload(index);
    }
}

void AbortDownloads() {
    DownloadsState& state = State();
    if (state.callDepth > 0) {
        state.abortAsked = true;
        return;
    }
    AbortNow();
}

void AbandonDownloads() {
    DownloadsState& state = State();
    for (auto& [channel, underWay] : state.downloads) static_cast<void>(underWay.download.release());
    state.downloads.clear();
    state.abortAsked = false;
}

int EmptyListingPages() { return State().emptyListingPages; }

const std::map<std::string, DownloadProblem>& DownloadProblems() { return State().problems; }

void ForgetDownloadProblems() { State().problems.clear(); }

}  // namespace guide
