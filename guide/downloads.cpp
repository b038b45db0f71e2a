#include "guide/downloads.h"

#include <map>
#include <memory>

#include "guide/cache_file.h"
#include "guide/cache_refresh.h"
#include "guide/channel_download.h"
#include "guide/guide_text_table.h"
#include "platform/clock.h"
#include "platform/http.h"

namespace guide {
namespace {

int downloadWait = 1900;
int emptyListingPages = 0;
// True while a call waits or moves the downloads on: the platform's poll
// may dispatch the host's messages, and a meter call coming in from there
// must not move the same downloads on under the one that is running.
bool movingOn = false;

// Keyed by channel name, as the cache file is. A download stays here only
// while it outlasts the wait of the call that started it. Made once and
// never destroyed: at the process's exit nothing is aborted or released,
// which a request object may not survive then; an unload aborts them first.
std::map<std::string, std::unique_ptr<ChannelDownload>>& Downloads() {
    static auto* downloads = new std::map<std::string, std::unique_ptr<ChannelDownload>>;
    return *downloads;
}

class MovingOn {
public:
    MovingOn() { movingOn = true; }
    ~MovingOn() { movingOn = false; }
};

// Moves one download on; true when it has ended (file written).
bool MoveOn(ChannelDownload& download) {
    if (!download.Advance()) return false;
    if (download.ListingPageEmpty()) ++emptyListingPages;
    return true;
}

}  // namespace

void SetDownloadWait(int milliseconds) { downloadWait = milliseconds; }

void CallWait::Begin() {
    if (begun_) return;
    begun_ = true;
    start_ = platform::SteadyMilliseconds();
}

int64_t CallWait::Remaining() {
    Begin();
    if (downloadWait < 0) return -1;
    uint64_t spent = platform::SteadyMilliseconds() - start_;
    return spent >= static_cast<uint64_t>(downloadWait) ? 0 : static_cast<int64_t>(downloadWait - spent);
}

bool DownloadUnderWay(const std::string& channel) { return Downloads().count(channel) != 0; }

bool AnyDownloadUnderWay() { return !Downloads().empty(); }

bool DownloadWithinWait(const std::string& channel, const std::string& lastDayEnd, const std::string& dayOffset,
                        CallWait& wait) {
    wait.Begin();
    auto [at, added] = Downloads().try_emplace(channel);
    if (added) at->second = std::make_unique<ChannelDownload>(channel, lastDayEnd, dayOffset);
    // A call that came in from inside another call's wait does not wait.
    if (!movingOn) {
        MovingOn guard;
        constexpr int PollMilliseconds = 10;
        for (;;) {
            if (MoveOn(*at->second)) {
                Downloads().erase(at);
                return true;
            }
            int64_t left = wait.Remaining();
            if (left == 0) break;
            platform::WaitForHttpProgress(left < 0 || left > PollMilliseconds ? PollMilliseconds
                                                                               : static_cast<int>(left));
        }
    }
    return false;
}

void LoadChannelGuide(const std::string& channel, CallWait& wait) {
    if (DownloadUnderWay(channel)) return;
    int32_t index = GuideIndex(channel);
    if (!GuideCacheFileExists(channel) && !DownloadWithinWait(channel, "0", "0", wait)) return;
    LoadGuideFile(channel, index);
}

void FinishArrivedDownloads(CallWait& wait) {
    if (movingOn || Downloads().empty()) return;
    wait.Begin();
    MovingOn guard;
    for (auto at = Downloads().begin(); at != Downloads().end();) {
        if (!MoveOn(*at->second)) {
            ++at;
            continue;
        }
        // Finished between calls: load it now, and let every meter on the
        // channel know at its next call.
        std::string channel = at->first;
        at = Downloads().erase(at);
        int32_t index = GuideIndex(channel);
        LoadGuideFile(channel, index);
        CountGuideReload(index);
    }
}

void AbortDownloads() { Downloads().clear(); }

int EmptyListingPages() { return emptyListingPages; }

}  // namespace guide
