// Loading a channel's cache file into GuideTextTable.
#pragma once

#include <cstdint>
#include <string>

namespace guide {

// The GuideTextTable element of a channel: its listing id as a number.
int32_t GuideIndex(const std::string& channel);

// Loads the channel's cache file into GuideTextTable element `index`; the
// element becomes empty when the file cannot be read.
void LoadGuideFile(const std::string& channel, int32_t index);

// Downloads the channel when its cache file is missing, blocking until the
// download has ended, then loads the file (LoadGuideFile).
void CACHETVGUIDE(const std::string& channel);

}  // namespace guide
