// An XMLTV document turned into the listing days of the channels' guide
// files: the same source line, show lines and channel info line that a
// listing page gives, for every channel key that finds its XMLTV channel.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/xml_reader.h"

namespace guide::xmltv {

// The most listing days after the current one that a document fills: the
// days the command keeps files for.
inline constexpr int MostLaterDays = 6;

// `text` as a channel is matched: letters lower-cased (Danish ones too),
// digits kept, blanks and punctuation left out ("DR 1" and "dr1" alike).
std::string FoldedName(std::string_view utf8);

// The XmltvChannels setting, "KEY=xmltv-id,...", as key (upper-cased as
// the registry matches keys) to id; entries without "=" are left out.
std::map<std::string, std::string> ChannelMap(std::string_view setting);

// Seconds since 1970-01-01 00:00 of a calendar time, counted as UTC; and
// the days, of its date.
long long SecondsOf(const platform::LocalTime& t);
long long DayNumberOf(const platform::LocalTime& t);

// The day number of the listing day current at `now` by the meters' rule:
// the day that began yesterday is current until the clock is later than
// 05:00:00.
long long CurrentListingDay(const platform::LocalTime& now);

// The Languages setting as a list ("da,en" when empty).
std::vector<std::string> LanguageList(std::string_view setting);

// A time of the document, "YYYYMMDDhhmm[ss] [+-hhmm]" (no offset: UTC), as
// its UTC moment; nothing for any other text.
std::optional<platform::LocalTime> UtcMomentOf(std::string_view xmltvTime);

// A text of the document (UTF-8) as the guide files keep the site's texts:
// Windows-1252, with &, <, > and " as the site's references, a character
// the code page lacks as a numeric one, control characters as blanks,
// leading and trailing blanks left out, cut at the field bound.
std::string GuideFieldText(std::string_view utf8);

struct ConversionRequest {
    // The channel keys to fill, each with its listing id (as the show lines
    // link it).
    std::map<std::string, std::string> keys;
    std::map<std::string, std::string> channelMap;  // ChannelMap of XmltvChannels
    std::vector<std::string> languages;
    std::string sourceName;   // what the source line names, after "Data fra "
    platform::LocalTime now;  // the meters' clock: the current listing day, the source line's date
};

// One listing day of one key: its guide text as a cache file holds it
// (without the CR LF after the channel info line).
struct ConvertedDay {
    int dayNumber = 0;  // 0 the current listing day, 1 to MostLaterDays the later ones
    std::string guideText;
    int shows = 0;
    long long lastEndMinutes = 0;  // the last show's end, in minutes from the day's midnight
};

struct Conversion {
    std::string problem;  // why the document gave nothing, empty when it was read
    std::map<std::string, std::vector<ConvertedDay>> days;  // by key, days in order
    std::map<std::string, std::string> matchedIds;          // key -> the XMLTV channel id
    // Every channel of the document: its id and first display name.
    std::vector<std::pair<std::string, std::string>> channels;
    int programmesSkipped = 0;  // without a channel, a start or a time that parses
};

// A conversion read a slice at a time, so that the thread that runs it can
// answer in between: the programmes of the days kept are held, never the
// document.
class DocumentConversion {
public:
    DocumentConversion(platform::XmlReader& reader, ConversionRequest request);
    ~DocumentConversion();
    DocumentConversion(const DocumentConversion&) = delete;
    DocumentConversion& operator=(const DocumentConversion&) = delete;

    // Reads up to `mostNodes` more nodes; true once the document has been
    // read through or has failed.
    bool Step(size_t mostNodes);
    // Once Step has given true, the days made (once). A document that failed
    // gives its problem and no day of any key.
    Conversion Result();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The whole document read and converted at once.
Conversion ConvertDocument(platform::XmlReader& reader, const ConversionRequest& request);

}  // namespace guide::xmltv
