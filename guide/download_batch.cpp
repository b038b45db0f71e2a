#include "guide/download_batch.h"

#include <memory>

#include "platform/clock.h"
#include "platform/http.h"

namespace guide {

void RunDownloads(std::vector<PlannedDownload>& downloads, size_t together) {
    if (together == 0) together = 1;
    struct Running {
        PlannedDownload* planned;
        std::unique_ptr<ChannelDownload> download;
        uint64_t startedAt;
    };
    std::vector<Running> running;
    size_t next = 0;
    while (next < downloads.size() || !running.empty()) {
        while (running.size() < together && next < downloads.size()) {
            PlannedDownload& planned = downloads[next++];
            running.push_back(
                {&planned,
                 planned.dayFile
                     ? std::make_unique<ChannelDownload>(planned.channel, planned.dayOffset, *planned.dayFile)
                     : std::make_unique<ChannelDownload>(planned.channel, "0", planned.dayOffset),
                 platform::SteadyMilliseconds()});
        }
        bool anyEnded = false;
        for (auto at = running.begin(); at != running.end();) {
            if (!at->download->Advance()) {
                ++at;
                continue;
            }
            at->planned->listingPageEmpty = at->download->ListingPageEmpty();
            at->planned->writeError = at->download->WriteError();
            at->planned->problem = at->download->Problem();
            at->planned->dayText = at->download->DayText();
            at->planned->shows = at->download->Shows();
            at->planned->categoryPages = at->download->CategoryPagesFetched();
            at->planned->milliseconds = platform::SteadyMilliseconds() - at->startedAt;
            at = running.erase(at);
            anyEnded = true;
        }
        if (!anyEnded && !running.empty()) platform::WaitForHttpProgress(platform::HttpPollMilliseconds);
    }
}

}  // namespace guide
