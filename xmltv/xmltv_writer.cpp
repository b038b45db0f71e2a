#include "xmltv/xmltv_writer.h"

#include "xmltv/cache_day.h"
#include "xmltv/channel_id.h"
#include "xmltv/danish_time.h"
#include "xmltv/file_uri.h"
#include "xmltv/programme_times.h"
#include "xmltv/xml_text.h"

namespace xmltv {
namespace {

constexpr std::string_view kNotAvailable = "N/A";  // the cache file's mark of an empty field

void AppendChannel(std::string& xml, const ChannelInput& channel, const std::string& id) {
    xml += "  <channel id=\"" + id + "\">\n";
    xml += "    <display-name lang=\"da\">" + XmlText(channel.channelKey) + "</display-name>\n";
    if (!channel.iconPath.empty())
        xml += "    <icon src=\"" + EscapedUtf8(Cp1252ToCodePoints(FileUri(channel.iconPath))) + "\"/>\n";
    xml += "  </channel>\n";
}

// An element of the text the site wrote, unless the field is empty, "N/A",
// or nothing readable is left of it; a title is never left out, as every
// programme needs one.
void AppendTextElement(std::string& xml, std::string_view element, std::string_view field, bool required) {
    std::u32string text = field == kNotAvailable ? std::u32string() : ReadableHtmlText(field);
    if (text.empty()) {
        if (!required) return;
        text = U"N/A";
    }
    xml += "    <" + std::string(element) + " lang=\"da\">" + EscapedUtf8(text) + "</" +
           std::string(element) + ">\n";
}

void AppendProgramme(std::string& xml, const ShowLine& show, const ProgrammeTimes& times,
                     const std::string& id) {
    xml += "  <programme start=\"" + XmltvTime(times.start) + "\" stop=\"" + XmltvTime(times.stop) +
           "\" channel=\"" + id + "\">\n";
    AppendTextElement(xml, "title", show.Field(2), true);
    AppendTextElement(xml, "desc", show.Field(3), false);
    AppendTextElement(xml, "category", show.Field(4), false);
    xml += "  </programme>\n";
}

// The programmes of one channel's days; returns how many were left out.
int AppendProgrammes(std::string& xml, const ChannelInput& channel, const std::string& id) {
    int skipped = 0;
    ChannelClock clock;
    int dayNumber = 0;
    for (const std::string& file : channel.days) {
        ++dayNumber;
        CachedDay day = ReadCachedDay(file);
        if (!day.downloaded) {
            skipped += static_cast<int>(day.shows.size());
            continue;
        }
        clock.BeginDay(ListingDate(*day.downloaded, day.day, dayNumber));
        for (const ShowLine& show : day.shows) {
            std::optional<ProgrammeTimes> times = clock.Place(show.Field(0), show.Field(1));
            if (times && show.Complete())
                AppendProgramme(xml, show, *times, id);
            else
                ++skipped;
        }
    }
    return skipped;
}

}  // namespace

Document WriteDocument(const std::vector<ChannelInput>& channels) {
    std::vector<ChannelName> names;
    for (const ChannelInput& channel : channels) names.push_back({channel.channelKey, channel.listingId});
    std::vector<std::string> ids = ChannelIds(names);

    Document document;
    std::string& xml = document.xml;
    xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE tv SYSTEM \"xmltv.dtd\">\n"
        "<tv generator-info-name=\"Sendora\">\n";
    for (size_t i = 0; i < channels.size(); ++i) AppendChannel(xml, channels[i], ids[i]);
    for (size_t i = 0; i < channels.size(); ++i)
        document.skippedProgrammes += AppendProgrammes(xml, channels[i], ids[i]);
    xml += "</tv>\n";
    return document;
}

}  // namespace xmltv
