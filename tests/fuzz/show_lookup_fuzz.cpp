// A cache file loaded and looked up: bytes 0 to 2 set the time of day and
// the weekday, then Nummer, the template and the cache file's bytes. A
// second call at the same time is fresh and must give the same answer; the
// tooltip then lists the same loaded guide.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/paths.h"
#include "guide/cache_file.h"
#include "guide/guide_text_table.h"
#include "meters/instance_cache.h"
#include "meters/meter_functions.h"
#include "platform/files.h"
#include "settings/program_id_table.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/fuzz/fuzz_setup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::PluginInput plugin;
    fuzz::Input input(data, size);
    platform::LocalTime now{2024, 10, 19, input.Byte() % 7, input.Byte() % 24, input.Byte() % 60, 0, 0};
    fake::SetNow(now);
    std::string nummer = input.Text();
    std::string visning = input.Text();
    std::string file = input.Rest();
    // The file stands in the cache folder as TV2's; the site answers with
    // nothing, so a next-day download writes the degenerate file.
    platform::CreateFolder(core::Paths().CacheFolder);
    platform::ReplaceFile(guide::CacheFilePath("TV2"), file);
    guide::SetGuideText(1, {});
    std::string first = meters::ProgramOverview(1, "TV2", nummer, visning);
    if (meters::ProgramOverview(1, "TV2", nummer, visning) != first) std::abort();
    meters::Tooltip(2, "TV2");
    return 0;
}
