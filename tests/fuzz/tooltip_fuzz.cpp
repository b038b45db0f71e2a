// "ToolTip" over any guide text: bytes 0 and 1 set the time of day, the
// rest is the guide text.
#include <cstdint>
#include <string>

#include "guide/guide_text_table.h"
#include "meters/instance_cache.h"
#include "meters/meter_functions.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/fuzz/fuzz_setup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::PluginInput plugin;
    fuzz::Input input(data, size);
    fake::SetTimeOfDay(input.Byte() % 24, input.Byte() % 60, 0);
    guide::SetGuideText(1, input.Rest());
    meters::Tooltip(1, "TV2");
    return 0;
}
