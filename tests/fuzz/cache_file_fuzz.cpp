// The cache-file reader over any bytes, for the channel's file and for day
// files of later listing days (the same format, read by the same reader):
// bytes 0 to 2 set the weekday and the time of day, byte 3 the show number
// looked up (-1 to 3, or a large one), then up to three files separated by
// zero bytes (the last one takes the rest, zero bytes and all).
// For each file: its lines as the guide table holds them, the listing-day
// values, the show records and their fields, and the file as the XMLTV
// writer reads a day; for the channel's file, which the meters search, also
// the lookup's record with its time figures and the tooltip's list; each
// within what the format promises.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "guide/cache_file.h"
#include "meters/guide_records.h"
#include "meters/listing_day.h"
#include "meters/show_lookup.h"
#include "meters/tooltip.h"
#include "platform/files.h"
#include "tests/fuzz/cache_file_checks.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/fuzz/fuzz_setup.h"
#include "text/text.h"
#include "xmltv/cache_day.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::PluginInput plugin;
    fuzz::Input input(data, size);
    platform::LocalTime now{2024, 10, 19, input.Byte() % 7, input.Byte() % 24, input.Byte() % 60, 0, 0};
    uint8_t number = input.Byte() % 6;
    int32_t n = number == 5 ? 1000000 : number - 1;
    std::vector<std::string> files = {input.Text(), input.Text(), input.Rest()};
    const char* const names[] = {"TV2", "TV2.day2", "TV2.day3"};
    for (size_t i = 0; i < files.size(); ++i) {
        platform::ReplaceFile(guide::CacheFilePath(names[i]), files[i]);
        std::string guide;
        fuzz::Require(guide::ReadGuideCacheFile(names[i], guide));
        fuzz::CheckLines(files[i], guide);
        fuzz::CheckListingDay(guide, now, n, i == 0);
        fuzz::CheckDay(files[i]);
    }
    return 0;
}
