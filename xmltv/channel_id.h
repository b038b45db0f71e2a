// The XMLTV ids of the channels: stable, ASCII, domain-like ("tv2.dk").
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace xmltv {

// A channel key (Windows-1252) folded to a DNS label: letters lower-cased,
// Æ to "ae", Ø to "oe", Å to "aa", the other Latin letters of the code page
// to their base letters (Œ to "oe", ß to "ss", Þ to "th"), "+" to "plus";
// a-z, 0-9 and "-" kept, everything else dropped, and no "-" left at either
// end. May be empty.
std::string FoldToLabel(std::string_view channelKey);

struct ChannelName {
    std::string channelKey;  // Windows-1252
    std::string listingId;
};

// One id per channel, in order, all distinct: the folded key + ".dk", or
// "kanal" + the folded listing id + ".dk" for a key that folds to nothing.
// Among channels whose labels coincide, the one whose key spells its label
// exactly (apart from letter case) keeps it, else the lowest key in byte
// order (then listing id, then list order); the others take "-2", "-3", ...
// after it, skipping ids that are taken. So the ids depend only on the set
// of channels, never on their order.
std::vector<std::string> ChannelIds(const std::vector<ChannelName>& channels);

}  // namespace xmltv
