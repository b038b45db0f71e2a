#include "cli/find_command.h"

#include <algorithm>
#include <vector>

#include "cli/channel_choice.h"
#include "cli/command_support.h"
#include "cli/options.h"
#include "cli/output.h"
#include "cli/xmltv_command.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "text/text.h"
#include "xmltv/cache_day.h"
#include "xmltv/danish_time.h"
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

struct Found {
    xmltv::Minutes startUtc = 0;
    size_t channelOrder = 0;
    xmltv::Minutes startLocal = 0, stopLocal = 0;
    std::string channel, title, description;  // UTF-8
};

std::string ClockOf(xmltv::Minutes local) {
    long long minute = ((local % 1440) + 1440) % 1440;
    return text::TwoDigits(static_cast<int>(minute / 60)) + ":" +
           text::TwoDigits(static_cast<int>(minute % 60));
}

xmltv::Minutes LocalOf(const xmltv::Instant& instant) { return instant.utc + instant.offsetMinutes; }

// The description's first line, as people read it.
std::string FirstLine(std::string_view field) {
    if (field == NotAvailable) return {};
    std::string text = xmltv::ReadableUtf8(field);
    size_t end = text.find('\n');
    return text::TrimBlanks(end == std::string::npos ? text : text.substr(0, end));
}

}  // namespace

bool HoldsIgnoringCase(std::string_view text, std::string_view wanted) {
    std::u32string haystack = FoldedText(xmltv::DecodeHtmlEntities(xmltv::Cp1252ToCodePoints(text)));
    std::u32string needle = FoldedText(xmltv::Cp1252ToCodePoints(wanted));
    return haystack.find(needle) != std::u32string::npos;
}

namespace {

// Unless --days says otherwise, a week: the question is when it is on.
void FindDefaults(Arguments& arguments) { arguments.days = 7; }

std::string CheckText(const Arguments& arguments) {
    if (!arguments.channels.empty() && arguments.channels.front().empty())
        return "find needs a text to look for, not an empty one";
    return {};
}

constexpr Option Options[] = {DaysOption};

// Prints the shows found and returns 0 when there was one, 1 when none was
// (as grep does). An unknown channel is told, and the others searched.
int RunFind(const Arguments& arguments) {
    const std::string& wanted = arguments.channels.front();
    std::vector<std::string> named(arguments.channels.begin() + 1, arguments.channels.end());
    bool anyUnknown = false;
    std::vector<std::string> keys = ChosenChannelKeys(named, anyUnknown);
    PrepareListingDays(keys, arguments.days, true);

    // Shows that have ended are left out: the question is when it is on.
    platform::LocalTime clock = platform::Now();
    xmltv::Minutes nowUtc = xmltv::InstantOfDanishLocal(xmltv::MinutesAt({clock.year, clock.month, clock.day},
                                                                         clock.hour * 60 + clock.minute),
                                                        std::nullopt)
                                .utc;
    std::vector<Found> found;
    for (size_t order = 0; order < keys.size(); ++order) {
        xmltv::ChannelClock walk;
        int dayNumber = 0;
        for (const std::string& file : ListingDayTexts(keys[order], arguments.days)) {
            ++dayNumber;
            xmltv::CachedDay day = xmltv::ReadCachedDay(file);
            if (!day.downloaded) continue;
            walk.BeginDay(xmltv::ListingDate(*day.downloaded, day.day, dayNumber));
            for (const xmltv::ShowLine& show : day.shows) {
                std::optional<xmltv::ProgrammeTimes> times = walk.Place(show.Field(0), show.Field(1));
                if (!times || !show.Complete() || times->stop.utc <= nowUtc) continue;
                if (!HoldsIgnoringCase(show.Field(2), wanted) &&
                    !(show.Field(3) != NotAvailable && HoldsIgnoringCase(show.Field(3), wanted)))
                    continue;
                found.push_back({times->start.utc, order, LocalOf(times->start), LocalOf(times->stop),
                                 xmltv::ReadableUtf8(keys[order]),
                                 text::TrimBlanks(xmltv::ReadableUtf8(show.Field(2))),
                                 FirstLine(show.Field(3))});
            }
        }
    }
    std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        return a.startUtc != b.startUtc ? a.startUtc < b.startUtc : a.channelOrder < b.channelOrder;
    });

    int weekdayWidth = 0, channelWidth = 0, titleWidth = 0;
    for (const Found& show : found) {
        xmltv::CivilDate date = xmltv::DateFromDays(show.startLocal / 1440);
        weekdayWidth = std::max(
            weekdayWidth, DisplayWidth(xmltv::ReadableUtf8(xmltv::DanishWeekdayName(xmltv::Weekday(date)))));
        channelWidth = std::max(channelWidth, DisplayWidth(show.channel));
        titleWidth = std::max(titleWidth, DisplayWidth(show.title));
    }
    auto padded = [](const std::string& utf8, int columns) {
        int width = DisplayWidth(utf8);
        return width >= columns ? utf8 : utf8 + std::string(static_cast<size_t>(columns - width), ' ');
    };
    std::string out;
    for (const Found& show : found) {
        xmltv::CivilDate date = xmltv::DateFromDays(show.startLocal / 1440);
        std::string weekday = xmltv::ReadableUtf8(xmltv::DanishWeekdayName(xmltv::Weekday(date)));
        std::string line =
            padded(weekday, weekdayWidth) + " " + text::TwoDigits(date.day) + "." +
            text::TwoDigits(date.month) + "  " + ClockOf(show.startLocal) + "\xE2\x80\x93" +
            ClockOf(show.stopLocal) + "  " + padded(show.channel, channelWidth) + "  " +
            (show.description.empty() ? show.title
                                      : padded(show.title, titleWidth) + "  " + show.description);
        out += line + "\n";
    }
    platform::WriteStandardOutput(out);
    return found.empty() ? ExitFailed : ExitAnswer;
}

}  // namespace

extern const Subcommand FindCommand = {
    .word = "find",
    .synopsis = "find TEXT [CHANNEL...]",
    .summary = "when is it on: the coming shows that hold TEXT",
    .shortSummary = "when is it on",
    .fewestArguments = 1,
    .tooFew = "find needs a text to look for",
    .options = Options,
    .help =
        "Usage: sendora find TEXT [CHANNEL...] [--days N]\n"
        "The shows still to come whose title or description holds TEXT, in any letter case\n"
        "(\xC6/\xE6, \xD8/\xF8 and \xC5/\xE5 too), on each CHANNEL (the Channels setting's, else\n"
        "every channel with a cache file), sorted by start: weekday, date, start and end,\n"
        "channel, title and the description's first line.\n"
        "\n"
        "  --days N  N listing days from the current one, 1 to 7 (7 when left out), kept\n"
        "            and downloaded as 'sendora xmltv' keeps them\n"
        "\n"
        "Exit status as grep's: 0 when a show was found, 1 when none was, 2 for a usage\n"
        "error. Channels whose download failed are named on standard error.\n",
    .run = RunFind,
    .defaults = FindDefaults,
    .check = CheckText,
};

}  // namespace cli
