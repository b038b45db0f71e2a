// `sendora xmltv`: an XMLTV document of the channels' current and later
// listing days.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

// The channel key of a file in the cache folder: the channel whose cache
// file it is ("TV2ØST.txt", "3+.txt", "%43ON.txt" for CON), or nothing for
// a file the meters never write (another suffix, a name SafeFileName would
// not give, a name that is no channel key: not upper-cased or with blanks
// at its ends).
std::optional<std::string> ChannelOfCacheFileName(std::string_view fileName);

// The channels with a cache file, in file-name order, that the program-ID
// table knows.
std::vector<std::string> ChannelsWithCacheFiles();

// Makes each channel's current listing day (as a meter would: downloaded
// when missing, the next once it is over) and its `days` - 1 later day files
// (as `xmltv` keeps them) ready; false when a download gave no listing,
// which it tells on standard error.
bool PrepareListingDays(const std::vector<std::string>& keys, int days, bool mayDownload);

// The text of the channel's listing day `offset` (0 to 6) days after its
// current one, when its file holds that day.
std::optional<std::string> ListingDayText(const std::string& key, int offset);

// The texts of the channel's listing days in order, the current one first,
// as the XMLTV document reads them.
std::vector<std::string> ListingDayTexts(const std::string& key, int days);

}  // namespace cli
