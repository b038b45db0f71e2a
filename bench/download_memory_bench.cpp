// The memory of a download with every category: six channels fetched
// together, as `sendora fetch` runs them, each listing page and each of the
// 22 category pages 7 MB of tiny shows, over the platform doubles (a page's
// body is held by its transfer from the start, as a client holds what has
// arrived). The peak is that of the bytes allocated and not yet freed, from
// the first request to the last file written; a 32-bit host has little more
// than a gigabyte to spare, so the target is under 100 MB.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "guide/download_batch.h"
#include "load/startup.h"
#include "platform/fake/fakes.h"
#include "settings/category_table.h"
#include "settings/settings_store.h"
#include "text/text.h"

namespace {

std::atomic<size_t> liveBytes{0};
std::atomic<size_t> peakBytes{0};

void* Allocate(size_t size) {
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) throw std::bad_alloc();
    size_t live = liveBytes += malloc_usable_size(block);
    for (size_t peak = peakBytes; live > peak && !peakBytes.compare_exchange_weak(peak, live);) {
    }
    return block;
}

void Release(void* block) {
    if (block == nullptr) return;
    liveBytes -= malloc_usable_size(block);
    std::free(block);
}

constexpr size_t PageBytes = 7 * 1000 * 1000;

// A page of the site's shape that holds tiny shows, a minute apart, up to
// PageBytes.
std::string TinyShowsPage(size_t& shows) {
    std::string page =
        "<html><head><title>TV</title></head><body>" + std::string(600, ' ') +
        "<table><tr><td>DR1&nbsp;&nbsp;Fredag d. 18. oktober 2024</td></tr></table>\n";
    const std::string tail = "</body></html>\n";
    shows = 0;
    for (;;) {
        int minute = static_cast<int>(shows % 1440);
        std::string entry = "<div><b>" + text::TwoDigits(minute / 60) + ":" + text::TwoDigits(minute % 60) +
                            "</b><a onclick=v>T</a><i id=b>D</i></div>\n";
        if (page.size() + entry.size() + tail.size() > PageBytes) break;
        page += entry;
        ++shows;
    }
    return page + tail;
}

void SixChannelFetchWithEveryCategory(benchmark::State& state) {
    fake::Reset();
    std::string folder = fake::MakeTempFolder();
    fake::SetHostExecutablePath(folder + "\\host.exe");
    load::RunLoadSequence();
    fake::RegistrySet(settings::SettingsKey, "AdvancedDownload", "1");
    for (const settings::Category& category : settings::CategoryTable)
        fake::RegistrySet(settings::SettingsKey, std::string(category.name), "1");
    size_t shows = 0;
    const std::string page = TinyShowsPage(shows);
    fake::SetHttpResponder([&page](const platform::HttpGet&) { return page; });
    fake::SetHttpDelay([](const platform::HttpGet&) { return 100; });
    const char* const channels[] = {"DR1", "DR2", "TV2", "TV3", "3+", "TV2ØST"};
    size_t peak = 0;
    for (auto _ : state) {
        std::vector<guide::PlannedDownload> downloads;
        for (const char* channel : channels) downloads.push_back({channel, "0", std::nullopt});
        size_t before = liveBytes;
        peakBytes = before;
        guide::RunDownloads(downloads);
        peak = peakBytes - before;
        for (const guide::PlannedDownload& download : downloads)
            if (download.shows == 0 || download.categoryPages != 22) {
                std::fprintf(stderr, "%s: %d shows, %d category pages\n", download.channel.c_str(), download.shows,
                             download.categoryPages);
                std::abort();
            }
    }
    state.counters["peak_MB"] = static_cast<double>(peak) / 1e6;
    state.counters["page_MB"] = static_cast<double>(page.size()) / 1e6;
    state.counters["shows_a_page"] = static_cast<double>(shows);
}
BENCHMARK(SixChannelFetchWithEveryCategory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

void* operator new(size_t size) { return Allocate(size); }
void* operator new[](size_t size) { return Allocate(size); }
void operator delete(void* block) noexcept { Release(block); }
void operator delete[](void* block) noexcept { Release(block); }
void operator delete(void* block, size_t) noexcept { Release(block); }
void operator delete[](void* block, size_t) noexcept { Release(block); }
