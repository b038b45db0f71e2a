// One guide cache file of any bytes through its readers alone, the stage
// that every use of a file begins with: its lines as the guide table holds
// them, the listing-day values and the show records with their fields, and
// the file as the XMLTV writer reads a day; each within what the format
// promises (cache_file_checks.h). The whole input is the file. The lookup
// and the tooltip over the file, and the day files beside it, run in
// cache_file_fuzz.
#include <cstdint>
#include <string>

#include "guide/cache_file.h"
#include "meters/listing_day.h"
#include "tests/fuzz/cache_file_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The reader's own step past the file read (ReadGuideCacheFile): the
    // size bound is far above any input here.
    std::string file(reinterpret_cast<const char*>(data), size);
    std::string guide = guide::SplitIntoLines(file);
    fuzz::CheckLines(file, guide);
    meters::ListingDayValues values;
    fuzz::CheckRecords(guide, values);
    fuzz::CheckDay(file);
    return 0;
}
