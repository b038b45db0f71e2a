// The XMLTV document of the cached listing days of some channels, for a
// media centre's guide.
#pragma once

#include <string>
#include <vector>

namespace xmltv {

struct ChannelInput {
    std::string channelKey;  // Windows-1252, e.g. "TV2", "TV2ØST"
    std::string listingId;   // e.g. "1"
    std::string iconPath;    // native path of the channel's logo file, or empty when none exists
    std::vector<std::string>
        days;  // contents of the cache files of listing days 1..N, in order (day 1 = current)
};

struct Document {
    std::string xml;            // the whole UTF-8 document
    int skippedProgrammes = 0;  // programmes left out because their times could not be read
};

// One document: a channel element per input (in input order, ids from
// ChannelIds), then the programmes of each channel, day after day, in file
// order. A channel left without programmes is still listed, as the format
// allows, so that its id and logo stay known to the media centre. A show line whose start or end is no clock
// text, which lacks one of its five fields, or whose file has no readable download date is left out and
// counted; whatever the files hold, the document stays well-formed and valid. Never throws but for memory.
Document WriteDocument(const std::vector<ChannelInput>& channels);

}  // namespace xmltv
