// GuideTextTable: the whole text of each channel's cache file in memory,
// indexed by listing id, shared by every meter on the channel.
#pragma once

#include <cstdint>
#include <string>

namespace guide {

// Creates the table (1000 empty elements); called once at load.
void CreateGuideTextTable();

// The guide text of a listing id. Ids outside 0 to 999 get elements of their
// own, made on first use.
std::string& GuideTextAt(int32_t listingId);

}  // namespace guide
