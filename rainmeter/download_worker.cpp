// The worker thread and its hand-over with Rainmeter's thread. Rainmeter's
// thread queues a channel's download and later takes its end back; the
// worker owns every download it runs, from the first request to the cache
// file, in a COM apartment of its own. One lock guards the queue, the ends
// and the worker's lifetime, and is held only to hand them over.
//
// The worker pins the plug-in (GetModuleHandleEx) and ends with
// FreeLibraryAndExitThread, so that an unload while a download hangs frees
// nothing the worker still runs in; nobody ever waits for it.
#include "rainmeter/download_worker.h"

#include <windows.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "guide/channel_download.h"
#include "guide/downloads.h"
#include "platform/http.h"

namespace rainmeter {
namespace {

struct Job {
    uint64_t generation;
    std::string channel, lastDayEnd, dayOffset;
};

// What the two threads share.
struct Shared {
    std::mutex lock;
    // A stop lets every download of the generation go; the worker drops
    // what belongs to an earlier one.
    uint64_t generation = 0;
    std::vector<Job> queue;
    std::map<std::string, bool> ended;  // channel: whether it failed
    bool wanted = false;                // downloads are handed over
    bool threadRunning = false;
    HANDLE wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);

    Shared() = default;
    Shared(const Shared&) = delete;
    Shared& operator=(const Shared&) = delete;
    ~Shared() {
        if (wake) CloseHandle(wake);
    }
};

std::shared_ptr<Shared>& TheShared() {
    static auto shared = std::make_shared<Shared>();
    return shared;
}

// Rainmeter's thread's own: the ends it has taken back.
std::map<std::string, Arrival>& Arrivals() {
    static std::map<std::string, Arrival> arrivals;
    return arrivals;
}
uint64_t arrivalsTaken = 0;

void RecordEnd(Shared& shared, uint64_t generation, const std::string& channel, bool failed) {
    std::lock_guard<std::mutex> hold(shared.lock);
    if (generation == shared.generation) shared.ended[channel] = failed;
}

struct Running {
    uint64_t generation;
    std::string channel;
    std::unique_ptr<guide::ChannelDownload> download;
};

// The worker's loop: starts what was queued, moves every download on and
// hands back each one that ended, until nothing is wanted or under way.
void Serve(Shared& shared) {
    std::vector<Running> running;
    for (;;) {
        std::vector<Job> jobs;
        uint64_t current;
        {
            std::lock_guard<std::mutex> hold(shared.lock);
            jobs.swap(shared.queue);
            current = shared.generation;
        }
        // Downloads let go by a stop: aborted as they are destroyed.
        std::erase_if(running, [current](const Running& r) { return r.generation != current; });
        for (Job& job : jobs) {
            if (job.generation != current) continue;
            try {
                running.push_back(
                    {job.generation, job.channel,
                     std::make_unique<guide::ChannelDownload>(job.channel, job.lastDayEnd, job.dayOffset)});
            } catch (...) {
                RecordEnd(shared, job.generation, job.channel, true);
            }
        }
        for (auto at = running.begin(); at != running.end();) {
            bool ended = false, failed = false;
            try {
                ended = at->download->Advance();
                failed = ended && (at->download->Problem().Any() || at->download->WriteError().has_value());
            } catch (...) {
                ended = failed = true;  // out of memory: gone, as if never begun
            }
            if (!ended) {
                ++at;
                continue;
            }
            RecordEnd(shared, at->generation, at->channel, failed);
            at = running.erase(at);
        }
        {
            std::lock_guard<std::mutex> hold(shared.lock);
            if (running.empty() && shared.queue.empty() && !shared.wanted) {
                shared.threadRunning = false;
                return;
            }
        }
        WaitForSingleObject(shared.wake, running.empty() ? INFINITE : platform::HttpPollMilliseconds);
    }
}

struct WorkerStart {
    std::shared_ptr<Shared> shared;
    HMODULE module;
};

DWORD WINAPI WorkerMain(void* parameter) {
    HMODULE module;
    {
        std::unique_ptr<WorkerStart> start(static_cast<WorkerStart*>(parameter));
        module = start->module;
        // The request objects live in a single-threaded apartment of this
        // thread's own: Wine's object never ends an asynchronous request
        // made from a multithreaded one (measured); its polls dispatch only
        // this thread's messages, of which Rainmeter sends none.
        HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        Serve(*start->shared);
        if (SUCCEEDED(com)) CoUninitialize();
    }
    FreeLibraryAndExitThread(module, 0);
}

// Starts the worker when it is not running; false when it cannot be.
// Called with the lock held.
bool StartThread(const std::shared_ptr<Shared>& shared) {
    if (shared->threadRunning) return true;
    HMODULE module = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&WorkerMain),
                            &module))
        return false;
    auto* start = new WorkerStart{shared, module};
    HANDLE thread = CreateThread(nullptr, 0, WorkerMain, start, 0, nullptr);
    if (thread == nullptr) {
        delete start;
        FreeLibrary(module);
        return false;
    }
    CloseHandle(thread);
    shared->threadRunning = true;
    return true;
}

bool HandOver(const std::string& channel, const std::string& lastDayEnd, const std::string& dayOffset) {
    const std::shared_ptr<Shared>& shared = TheShared();
    std::lock_guard<std::mutex> hold(shared->lock);
    shared->wanted = true;
    if (!StartThread(shared)) return false;
    shared->queue.push_back({shared->generation, channel, lastDayEnd, dayOffset});
    SetEvent(shared->wake);
    return true;
}

bool TakeEnd(const std::string& channel) {
    Shared& shared = *TheShared();
    bool failed;
    {
        std::lock_guard<std::mutex> hold(shared.lock);
        auto at = shared.ended.find(channel);
        if (at == shared.ended.end()) return false;
        failed = at->second;
        shared.ended.erase(at);
    }
    Arrivals()[channel] = {++arrivalsTaken, failed};
    return true;
}

}  // namespace

void UseDownloadWorker() {
    // A measure's OnErrorAction runs for any download without a listing: an
    // error page, no answer, an empty page, as the command tells them.
    guide::KeepDownloadProblems(true);
    guide::HandDownloadsOver({HandOver, TakeEnd, StopDownloadWorker});
}

void StopDownloadWorker() {
    Shared& shared = *TheShared();
    std::lock_guard<std::mutex> hold(shared.lock);
    ++shared.generation;
    shared.queue.clear();
    shared.ended.clear();
    shared.wanted = false;
    SetEvent(shared.wake);
}

Arrival LatestArrival(const std::string& channel) {
    auto at = Arrivals().find(channel);
    return at == Arrivals().end() ? Arrival{} : at->second;
}

}  // namespace rainmeter
