// The meter functions over the platform doubles: a fresh call, which a host
// makes at every refresh, beside the clock read it costs, and the stale
// evaluations of "Program Oversigt" and "ToolTip" on a listing day of 60
// shows held in memory, with the settings served by the in-memory registry.
// Beside the stale calls, their limit: one memmem pass over the same guide
// text (a marker of its layout that it does not hold), as indexing its
// records reads the whole text once.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "guide/guide_text_table.h"
#include "load/startup.h"
#include "meters/instance_cache.h"
#include "meters/meter_functions.h"
#include "platform/fake/fakes.h"
#include "text/text.h"

namespace {

const std::string kanal = "TV2";
const std::string nummer = "0";
const std::string visning = "%start-%slut %program %kategori (%mintilbage min tilbage, %procentgået %)";

// A loaded plug-in on Friday 20:15 with TV2's listing day of 60 shows,
// 06:00 to 02:00, every one 20 minutes long.
void LoadSixtyShows() {
    fake::Reset();
    fake::SetHostExecutablePath(fake::MakeTempFolder() + "\\host.exe");
    load::RunLoadSequence();
    fake::SetNow({2024, 10, 18, 5, 20, 15, 0, 0});
    std::string guide =
        "[Data fra http://listings/tv/ for TV2 Fredag opdateret d. 18/10/2024 kl. 06:00:00]\r\n";
    auto clock = [](int minutes) {
        return text::TwoDigits(minutes / 60 % 24) + ":" + text::TwoDigits(minutes % 60);
    };
    for (int i = 0; i < 60; ++i) {
        int start = 6 * 60 + 20 * i;
        guide += "==" + clock(start) + "##" + clock(start + 20) + "##Udsendelse nummer " + std::to_string(i) +
                 "##En beskrivelse af udsendelsen på et par linjer##" + (i % 3 ? "N/A" : "Nyheder") +
                 "##KanalID=1###\r\n";
    }
    guide += "[Channel Info: Day = \"Fredag\" LastDayEnd = \"24:20\"]\r\n";
    guide::SetGuideText(1, guide);
}

void MemmemPassGuideText(benchmark::State& state) {
    LoadSixtyShows();
    const std::string& guide = guide::GuideTextAt(1);
    constexpr char AbsentMarker[] = "==99:";
    if (guide.find(AbsentMarker) != std::string::npos) state.SkipWithError("the guide holds the marker");
    for (auto _ : state)
        benchmark::DoNotOptimize(memmem(guide.data(), guide.size(), AbsentMarker, sizeof AbsentMarker - 1));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(guide.size()));
}
BENCHMARK(MemmemPassGuideText);

void ClockRead(benchmark::State& state) {
    LoadSixtyShows();
    for (auto _ : state) benchmark::DoNotOptimize(platform::Now());
}
BENCHMARK(ClockRead);

void FreshProgramOverview(benchmark::State& state) {
    LoadSixtyShows();
    meters::ProgramOverview(1, kanal, nummer, visning);
    for (auto _ : state) benchmark::DoNotOptimize(meters::ProgramOverview(1, kanal, nummer, visning).data());
}
BENCHMARK(FreshProgramOverview);

void StaleProgramOverview(benchmark::State& state) {
    LoadSixtyShows();
    meters::ProgramOverview(1, kanal, nummer, visning);
    for (auto _ : state) {
        // A last evaluation "later than now" makes the next call stale while
        // the program id stays known, as after a minute has passed.
        meters::InstanceAt(1).LastTime = 86401;
        benchmark::DoNotOptimize(meters::ProgramOverview(1, kanal, nummer, visning).data());
    }
    if (meters::InstanceAt(1).LastResult.find("Udsendelse nummer 42") == std::string::npos)
        state.SkipWithError("the show on now was not found");
}
BENCHMARK(StaleProgramOverview);

// The first evaluation after a download or a cache load has set the text:
// the text stored (a copy of the same guide) and its records indexed anew.
void StaleProgramOverviewNewGuide(benchmark::State& state) {
    LoadSixtyShows();
    const std::string guide = guide::GuideTextAt(1);
    meters::ProgramOverview(1, kanal, nummer, visning);
    for (auto _ : state) {
        guide::SetGuideText(1, guide);
        meters::InstanceAt(1).LastTime = 86401;
        benchmark::DoNotOptimize(meters::ProgramOverview(1, kanal, nummer, visning).data());
    }
    if (meters::InstanceAt(1).LastResult.find("Udsendelse nummer 42") == std::string::npos)
        state.SkipWithError("the show on now was not found");
}
BENCHMARK(StaleProgramOverviewNewGuide);

void StaleTooltip(benchmark::State& state) {
    LoadSixtyShows();
    meters::Tooltip(1, kanal);
    for (auto _ : state) {
        meters::InstanceAt(1).LastTime = 86401;
        benchmark::DoNotOptimize(meters::Tooltip(1, kanal).data());
    }
    if (meters::InstanceAt(1).LastResult.find("20:00 Udsendelse nummer 42") != 0)
        state.SkipWithError("the list does not start with the show on now");
}
BENCHMARK(StaleTooltip);

}  // namespace
