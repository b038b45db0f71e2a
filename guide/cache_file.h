// The guide cache file: one listing day of one channel, in CacheFolder.
#pragma once

#include <string>

namespace guide {

// CacheFolder + the channel name made safe as a file name + ".txt".
std::string CacheFilePath(const std::string& channel);

// Creates the cache folder when missing and replaces the channel's file in
// one step with `guideText` followed by CR LF. Failures are silent; the old
// file then stays as it was.
void WriteGuideCacheFile(const std::string& channel, const std::string& guideText);

// True when the channel's cache file exists.
bool GuideCacheFileExists(const std::string& channel);

// Reads the file line by line (a line ends at CR; an LF right after it is
// skipped) and gives the lines each followed by CR LF. False when the file
// cannot be opened.
bool ReadGuideCacheFile(const std::string& channel, std::string& guideText);

}  // namespace guide
