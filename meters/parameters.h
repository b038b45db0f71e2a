// The meter parameters as the meter functions read them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace meters {

// Letters a to z upper-cased (æ, ø, å and every other byte unchanged), then
// leading and trailing blanks removed; an empty name stays empty.
std::string NormalisedName(std::string_view parameter);

// The channel key of a Kanal parameter: its normalised name, "TV2" when that
// is empty. It names the cache file and is the key of the program-ID lookup.
std::string ChannelKey(std::string_view kanal);

// The show number of a Nummer parameter: its normalised text ("0" when
// empty) read as its leading number (blanks, tabs and line feeds skipped, 0
// when it has none) and rounded half to even, clamped to 32 bits.
int32_t ShowNumber(std::string_view nummer);

}  // namespace meters
