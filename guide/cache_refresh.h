// Loading a channel's cache file into GuideTextTable.
#pragma once

#include <string>

namespace guide {

// Downloads the channel when its cache file is missing, then loads the file
// into the channel's GuideTextTable element (empty when it cannot be read).
void CACHETVGUIDE(const std::string& channel);

}  // namespace guide
