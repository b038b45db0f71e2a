// `sendora xmltv`: an XMLTV document of the channels' current and later
// listing days.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/arguments.h"

namespace cli {

int RunXmltv(const Arguments& arguments);

// The channel key of a file in the cache folder: the channel whose cache
// file it is ("TV2ØST.txt", "3+.txt", "%43ON.txt" for CON), or nothing for
// a file the meters never write (another suffix, a name SafeFileName would
// not give, a name that is no channel key: not upper-cased or with blanks
// at its ends).
std::optional<std::string> ChannelOfCacheFileName(std::string_view fileName);

// The channels with a cache file, in file-name order, that the program-ID
// table knows.
std::vector<std::string> ChannelsWithCacheFiles();

}  // namespace cli
