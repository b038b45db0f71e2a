#include "cli/show_search.h"

#include <algorithm>

#include "cli/command_support.h"
#include "cli/xmltv_command.h"
#include "platform/clock.h"
#include "text/text.h"
#include "xmltv/cache_day.h"
#include "xmltv/channel_id.h"
#include "xmltv/programme_times.h"
#include "xmltv/xml_text.h"

namespace cli {
namespace {

constexpr std::string_view NotAvailable = "N/A";  // the cache file's mark of an empty field

// Upper case to lower case for A to Z and the Latin-1 capitals (but ×).
char32_t Folded(char32_t c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 0x20;
    return c;
}

std::u32string FoldedText(std::u32string text) {
    std::transform(text.begin(), text.end(), text.begin(), Folded);
    return text;
}

std::string ReadableField(std::string_view field) {
    return field == NotAvailable ? std::string() : text::TrimBlanks(xmltv::ReadableUtf8(field));
}

}  // namespace

bool HoldsIgnoringCase(std::string_view text, std::string_view wanted) {
    std::u32string haystack = FoldedText(xmltv::DecodeHtmlEntities(xmltv::Cp1252ToCodePoints(text)));
    std::u32string needle = FoldedText(xmltv::Cp1252ToCodePoints(wanted));
    return haystack.find(needle) != std::u32string::npos;
}

std::vector<FoundShow> FindShows(const std::vector<std::string>& keys, int days, std::string_view wanted,
                                 xmltv::Minutes endsAfterUtc) {
    std::vector<FoundShow> found;
    for (size_t order = 0; order < keys.size(); ++order) {
        xmltv::ChannelClock walk;
        int dayNumber = 0;
        for (const std::string& file : ListingDayTexts(keys[order], days)) {
            ++dayNumber;
            xmltv::CachedDay day = xmltv::ReadCachedDay(file);
            if (!day.downloaded) continue;
            walk.BeginDay(xmltv::ListingDate(*day.downloaded, day.day, dayNumber));
            for (const xmltv::ShowLine& show : day.shows) {
                std::optional<xmltv::ProgrammeTimes> times = walk.Place(show.Field(0), show.Field(1));
                if (!times || !show.Complete() || times->stop.utc <= endsAfterUtc) continue;
                if (!HoldsIgnoringCase(show.Field(2), wanted) &&
                    !(show.Field(3) != NotAvailable && HoldsIgnoringCase(show.Field(3), wanted)))
                    continue;
                found.push_back({times->start, times->stop, order, keys[order],
                                 xmltv::ReadableUtf8(keys[order]),
                                 text::TrimBlanks(xmltv::ReadableUtf8(show.Field(2))),
                                 ReadableField(show.Field(3)), ReadableField(show.Field(4))});
            }
        }
    }
    std::stable_sort(found.begin(), found.end(), [](const FoundShow& a, const FoundShow& b) {
        return a.start.utc != b.start.utc ? a.start.utc < b.start.utc : a.channelOrder < b.channelOrder;
    });
    return found;
}

xmltv::Minutes CurrentUtcMinute() {
    platform::LocalTime clock = platform::Now();
    return xmltv::InstantOfDanishLocal(
               xmltv::MinutesAt({clock.year, clock.month, clock.day}, clock.hour * 60 + clock.minute),
               std::nullopt)
        .utc;
}

CalendarEvent ShowEvent(const FoundShow& show) {
    std::string label = xmltv::FoldToLabel(show.channelKey);
    CalendarEvent event;
    // The listing id keeps two channels whose keys fold alike apart.
    event.uid = CalendarUtcTime(show.start.utc) + "-" + (label.empty() ? "kanal" : label) + "-" +
                xmltv::FoldToLabel(ListingIdOf(show.channelKey)) + "@sendora";
    event.startUtc = show.start.utc;
    event.stopUtc = show.stop.utc;
    event.summary = show.title;
    event.description = show.description;
    event.location = show.channel;
    if (!show.category.empty()) event.categories.push_back(show.category);
    return event;
}

std::string DanishClockText(const xmltv::Instant& instant) {
    long long minute = (((instant.utc + instant.offsetMinutes) % 1440) + 1440) % 1440;
    return text::TwoDigits(static_cast<int>(minute / 60)) + ":" +
           text::TwoDigits(static_cast<int>(minute % 60));
}

std::string FirstLineOf(const std::string& text) {
    size_t end = text.find('\n');
    return text::TrimBlanks(end == std::string::npos ? text : text.substr(0, end));
}

}  // namespace cli
