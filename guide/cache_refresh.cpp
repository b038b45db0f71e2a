#include "guide/cache_refresh.h"

#include <cstdint>
#include <utility>

#include "guide/cache_file.h"
#include "guide/guide_text_table.h"
#include "guide/listing_scraper.h"
#include "settings/program_id_table.h"

namespace guide {

void CACHETVGUIDE(const std::string& channel) {
    int32_t listingId = settings::ListingIdNumber(settings::GetProgramID(channel));
    // Only a missing file is downloaded here; an old one is loaded as it is
    // and the show lookup decides whether its listing day is over.
    if (!GuideCacheFileExists(channel)) DOWNLOADTVGUIDE(channel, "0", "0");
    std::string guideText;  // stays empty when the file cannot be read
    ReadGuideCacheFile(channel, guideText);
    GuideTextAt(listingId) = std::move(guideText);
}

}  // namespace guide
