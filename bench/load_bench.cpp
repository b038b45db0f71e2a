// Loading: a channel's cache file of 60 shows read from disk into the guide
// table (what a meter call pays once per channel and day), and the load
// sequence the host runs when it loads the library, with the program-ID
// table missing (a first load) and present (every later load). Beside the
// load, its limit: a read of the same file into memory with the system's
// own calls (open, fstat, read, close).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "guide/cache_file.h"
#include "guide/cache_refresh.h"
#include "guide/guide_text_table.h"
#include "load/startup.h"
#include "meters/instance_cache.h"
#include "platform/fake/fakes.h"
#include "settings/program_id_table.h"
#include "settings/settings_store.h"
#include "text/text.h"

namespace {

// TV2's cache file of `shows` 20-minute shows from 06:00, as a download
// writes it.
std::string CacheFileText(int shows) {
    auto clock = [](int minutes) {
        return text::TwoDigits(minutes / 60 % 24) + ":" + text::TwoDigits(minutes % 60);
    };
    std::string file =
        "[Data fra http://listings/tv/ for TV2 Fredag opdateret d. 18/10/2024 kl. 06:00:00]\r\n";
    for (int i = 0; i < shows; ++i) {
        int start = 6 * 60 + 20 * i;
        file += "==" + clock(start) + "##" + clock(start + 20) + "##Udsendelse nummer " + std::to_string(i) +
                "##En beskrivelse af udsendelsen på et par linjer##N/A##KanalID=1###\r\n";
    }
    return file + "[Channel Info: Day = \"Fredag\" LastDayEnd = \"02:00\"]\r\n";
}

void LoadPlugin() {
    fake::Reset();
    fake::SetHostExecutablePath(fake::MakeTempFolder() + "\\host.exe");
    load::RunLoadSequence();
}

void LoadCacheFile(benchmark::State& state) {
    LoadPlugin();
    const std::string file = CacheFileText(static_cast<int>(state.range(0)));
    guide::WriteGuideCacheFile("TV2", file.substr(0, file.size() - 2));
    for (auto _ : state) {
        guide::SetGuideText(1, {});
        guide::CACHETVGUIDE("TV2");
    }
    if (guide::GuideTextAt(1) != file) state.SkipWithError("the loaded text differs from the file");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(file.size()));
}
BENCHMARK(LoadCacheFile)->Arg(60)->Arg(600)->Unit(benchmark::kMicrosecond);

// The file's bytes into a text of their size, nothing else.
bool ReadIntoMemory(const std::string& path, std::string& contents) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info;
    bool read_all = fstat(fd, &info) == 0;
    if (read_all) {
        contents.resize(static_cast<size_t>(info.st_size));
        read_all = read(fd, contents.data(), contents.size()) == static_cast<ssize_t>(contents.size());
    }
    close(fd);
    return read_all;
}

void ReadFileIntoMemory(benchmark::State& state) {
    LoadPlugin();
    const std::string file = CacheFileText(static_cast<int>(state.range(0)));
    guide::WriteGuideCacheFile("TV2", file.substr(0, file.size() - 2));
    std::string path = guide::CacheFilePath("TV2");
    for (char& c : path)
        if (c == '\\') c = '/';
    std::string contents;
    for (auto _ : state) {
        if (!ReadIntoMemory(path, contents)) state.SkipWithError("the file cannot be read");
        benchmark::DoNotOptimize(contents.data());
    }
    if (contents != file) state.SkipWithError("the bytes read differ from the file");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(file.size()));
}
BENCHMARK(ReadFileIntoMemory)->Arg(60)->Arg(600)->Unit(benchmark::kMicrosecond);

void LoadSequenceFirstLoad(benchmark::State& state) {
    LoadPlugin();
    for (auto _ : state) {
        state.PauseTiming();
        for (const auto& row : settings::ProgramIdTable)
            fake::RegistryDelete(settings::ProgramIdKey, std::string(row.channelKey));
        state.ResumeTiming();
        load::RunLoadSequence();
    }
    if (fake::RegistryValueCount(settings::ProgramIdKey) != static_cast<int>(settings::ProgramIdTable.size()))
        state.SkipWithError("the program-ID table was not written");
}
BENCHMARK(LoadSequenceFirstLoad)->Unit(benchmark::kMicrosecond);

void LoadSequenceLaterLoad(benchmark::State& state) {
    LoadPlugin();
    for (auto _ : state) load::RunLoadSequence();
}
BENCHMARK(LoadSequenceLaterLoad)->Unit(benchmark::kMicrosecond);

}  // namespace
