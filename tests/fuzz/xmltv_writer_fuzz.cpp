// The XMLTV writer over any cache files: byte 0 gives the number of
// channels (1 to 3) and byte 1 the number of day files of each (1 to 3),
// then each channel's key, listing id and logo path, and its day files,
// all separated by zero bytes (the last day file takes the rest). The
// document is well-formed XML whatever the files hold (xml_check.h), lists
// every channel once with an id of its own, refers only to those ids, and
// holds one programme for every show line it did not count as left out.
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "tests/fuzz/fuzz_input.h"
#include "tests/fuzz/xml_check.h"
#include "xmltv/xmltv_writer.h"

namespace {

using fuzz::Require;

// Lines (ending at LF) that begin with "==", as the day reader takes them.
size_t ShowLines(const std::string& file) {
    size_t lines = 0;
    for (size_t at = 0; at < file.size();) {
        size_t end = file.find('\n', at);
        if (file.compare(at, 2, "==") == 0) ++lines;
        at = end == std::string::npos ? file.size() : end + 1;
    }
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input(data, size);
    size_t channelCount = 1 + input.Byte() % 3;
    size_t dayCount = 1 + input.Byte() % 3;
    std::vector<xmltv::ChannelInput> channels(channelCount);
    size_t showLines = 0;
    for (size_t c = 0; c < channelCount; ++c) {
        channels[c].channelKey = input.Text();
        channels[c].listingId = input.Text();
        channels[c].iconPath = input.Text();
        for (size_t d = 0; d < dayCount; ++d) {
            bool last = c + 1 == channelCount && d + 1 == dayCount;
            channels[c].days.push_back(last ? input.Rest() : input.Text());
            showLines += ShowLines(channels[c].days.back());
        }
    }
    xmltv::Document document = xmltv::WriteDocument(channels);
    xml_check::Result checked = xml_check::Check(document.xml);
    Require(checked.wellFormed);

    Require(!checked.elements.empty() && checked.elements[0] == "tv");
    std::set<std::string_view> ids;
    size_t programmes = 0;
    for (size_t element = 0; element < checked.elements.size(); ++element) {
        if (checked.elements[element] == "channel") {
            const std::string_view* id = checked.AttributeOf(element, "id");
            Require(id != nullptr && !id->empty() && ids.insert(*id).second);
        } else if (checked.elements[element] == "programme") {
            ++programmes;
            const std::string_view* channel = checked.AttributeOf(element, "channel");
            Require(channel != nullptr && ids.count(*channel) == 1);
            Require(checked.AttributeOf(element, "start") != nullptr &&
                    checked.AttributeOf(element, "stop") != nullptr);
        }
    }
    Require(ids.size() == channelCount);
    Require(document.skippedProgrammes >= 0);
    Require(programmes + static_cast<size_t>(document.skippedProgrammes) == showLines);
    return 0;
}
