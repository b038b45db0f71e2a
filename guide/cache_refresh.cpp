#include "guide/cache_refresh.h"

#include <utility>

#include "guide/cache_file.h"
#include "guide/channel_download.h"
#include "guide/guide_text_table.h"
#include "settings/program_id_table.h"

namespace guide {

int32_t GuideIndex(const std::string& channel) {
    return settings::ListingIdNumber(settings::GetProgramID(channel));
}

void LoadGuideFile(const std::string& channel, int32_t index) {
    std::string guideText;  // stays empty when the file cannot be read
    ReadGuideCacheFile(channel, guideText);
    SetGuideText(index, std::move(guideText));
}

void CACHETVGUIDE(const std::string& channel) {
    int32_t index = GuideIndex(channel);
    // Only a missing file is downloaded here; an old one is loaded as it is
    // and the show lookup decides whether its listing day is over.
    if (!GuideCacheFileExists(channel)) DOWNLOADTVGUIDE(channel, "0", "0");
    LoadGuideFile(channel, index);
}

}  // namespace guide
