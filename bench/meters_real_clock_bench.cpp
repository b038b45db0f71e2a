// The fresh "Program Oversigt" call beside its limit, both with the real
// clock of platform/posix (clock_gettime and localtime_r): a fresh call is
// one clock read and three comparisons, so the read is what it cannot do
// without. The registry and files are the doubles'; a fresh call touches
// neither.
#include <benchmark/benchmark.h>

#include <string>

#include "guide/guide_text_table.h"
#include "load/startup.h"
#include "meters/instance_cache.h"
#include "meters/meter_functions.h"
#include "platform/clock.h"
#include "platform/fake/fakes.h"

namespace {

const std::string kanal = "TV2";
const std::string nummer = "0";
const std::string visning = "%start-%slut %program %kategori (%mintilbage min tilbage, %procentgået %)";

void RealClockRead(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(platform::Now());
}
BENCHMARK(RealClockRead);

void FreshProgramOverviewRealClock(benchmark::State& state) {
    fake::Reset();
    fake::SetHostExecutablePath(fake::MakeTempFolder() + "\\host.exe");
    load::RunLoadSequence();
    guide::SetGuideText(
        1,
        "[Data fra http://listings/tv/ for TV2 Fredag opdateret d. 18/10/2024 kl. 06:00:00]\r\n"
        "==00:00##23:59##Hele dagen##N/A##N/A##KanalID=1###\r\n"
        "[Channel Info: Day = \"Fredag\" LastDayEnd = \"24:20\"]\r\n");
    meters::ProgramOverview(1, kanal, nummer, visning);
    int32_t evaluated = meters::InstanceAt(1).LastTime;
    int64_t evaluations = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(meters::ProgramOverview(1, kanal, nummer, visning).data());
        // A minute passing (or midnight) makes one call stale; counted, not hidden.
        if (meters::InstanceAt(1).LastTime != evaluated) ++evaluations, evaluated = meters::InstanceAt(1).LastTime;
    }
    state.counters["stale_calls"] = static_cast<double>(evaluations);
}
BENCHMARK(FreshProgramOverviewRealClock);

}  // namespace
