#include "guide/download_batch.h"

#include <memory>

#include "guide/cache_file.h"
#include "guide/run_bound.h"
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
            std::string target = planned.dayFile ? planned.dayFile->folder + planned.dayFile->fileName
                                                 : CacheFilePath(planned.channel);
            RunTry runTry = TakeRunTry(planned.channel, target);
            if (runTry != RunTry::Start) {
                planned.leftOut = runTry == RunTry::TooLate;
                continue;
            }
            running.push_back(
                {&planned,
                 planned.dayFile
                     ? std::make_unique<ChannelDownload>(planned.channel, planned.dayOffset, *planned.dayFile)
                     : std::make_unique<ChannelDownload>(planned.channel, "0", planned.dayOffset),
                 platform::SteadyMilliseconds()});
        }
        if (RunMillisecondsLeft() == 0) {
            for (Running& cut : running) {
                cut.planned->leftOut = true;
                NoteLeftOut(cut.planned->channel);
            }
            running.clear();  // aborts them
            continue;         // the rest are too late to start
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
