// The channels that `guide` and `find` show: those named, else those of
// the Channels setting, else every channel with a cache file.
#pragma once

#include <string>
#include <vector>

namespace cli {

// The channel keys of `named` (each known one once, in the order named;
// an unknown one told on standard error, left out, and setting
// `anyUnknown`); with none named, the Channels setting's the same way;
// with that empty too, the channels with a cache file.
std::vector<std::string> ChosenChannelKeys(const std::vector<std::string>& named, bool& anyUnknown);

}  // namespace cli
