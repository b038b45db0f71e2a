// Downloading one listing day of one channel into its cache file.
#pragma once

#include <string>

namespace guide {

// Fetches, scrapes, tags categories and replaces the channel's cache file.
void DOWNLOADTVGUIDE(const std::string& channel, const std::string& lastDayEnd,
                     const std::string& dayOffset);

}  // namespace guide
