// `sendora find TEXT`: when is it on? The shows of the coming listing days
// whose title or description holds a text, as lines or as a calendar.
#include <algorithm>
#include <vector>

#include "cli/channel_choice.h"
#include "cli/command_support.h"
#include "cli/icalendar.h"
#include "cli/options.h"
#include "cli/output.h"
#include "cli/show_search.h"
#include "cli/xmltv_command.h"
#include "platform/console.h"
#include "text/danish_weekdays.h"
#include "text/text.h"
#include "xmltv/danish_time.h"
#include "xmltv/xml_text.h"

namespace cli {
namespace {

xmltv::Minutes LocalOf(const xmltv::Instant& instant) { return instant.utc + instant.offsetMinutes; }

// Unless --days says otherwise, a week: the question is when it is on.
void FindDefaults(Arguments& arguments) { arguments.days = 7; }

std::string CheckText(const Arguments& arguments) {
    if (!arguments.channels.empty() && arguments.channels.front().empty())
        return "find needs a text to look for, not an empty one";
    if (arguments.format && *arguments.format != "ics")
        return "--format is ics (an iCalendar document), not \"" + *arguments.format + "\"";
    return {};
}

constexpr Option Options[] = {DaysOption, FormatOption};

void PrintCalendar(const std::vector<FoundShow>& found, xmltv::Minutes nowUtc) {
    std::vector<CalendarEvent> events;
    for (const FoundShow& show : found) events.push_back(ShowEvent(show));
    platform::WriteStandardOutput(CalendarDocument(events, nowUtc));
}

// Prints the shows found and returns 0 when there was one, 1 when none was
// (as grep does). An unknown channel is told, and the others searched.
int RunFind(const Arguments& arguments) {
    const std::string& wanted = arguments.channels.front();
    std::vector<std::string> named(arguments.channels.begin() + 1, arguments.channels.end());
    bool anyUnknown = false;
    std::vector<std::string> keys = ChosenChannelKeys(named, anyUnknown);
    PrepareListingDays(keys, arguments.days, true);

    // Shows that have ended are left out: the question is when it is on.
    xmltv::Minutes nowUtc = CurrentUtcMinute();
    std::vector<FoundShow> found = FindShows(keys, arguments.days, wanted, nowUtc);
    if (arguments.format) {
        PrintCalendar(found, nowUtc);
        return found.empty() ? ExitFailed : ExitAnswer;
    }

    int weekdayWidth = 0, channelWidth = 0, titleWidth = 0;
    for (const FoundShow& show : found) {
        xmltv::CivilDate date = xmltv::DateFromDays(LocalOf(show.start) / 1440);
        weekdayWidth = std::max(
            weekdayWidth, DisplayWidth(xmltv::ReadableUtf8(text::DanishWeekdayName(xmltv::Weekday(date)))));
        channelWidth = std::max(channelWidth, DisplayWidth(show.channel));
        titleWidth = std::max(titleWidth, DisplayWidth(show.title));
    }
    auto padded = [](const std::string& utf8, int columns) {
        int width = DisplayWidth(utf8);
        return width >= columns ? utf8 : utf8 + std::string(static_cast<size_t>(columns - width), ' ');
    };
    std::string out;
    for (const FoundShow& show : found) {
        xmltv::CivilDate date = xmltv::DateFromDays(LocalOf(show.start) / 1440);
        std::string description = FirstLineOf(show.description);
        std::string weekday = xmltv::ReadableUtf8(text::DanishWeekdayName(xmltv::Weekday(date)));
        std::string line =
            padded(weekday, weekdayWidth) + " " + text::TwoDigits(date.day) + "." +
            text::TwoDigits(date.month) + "  " + DanishClockText(show.start) + "\xE2\x80\x93" +
            DanishClockText(show.stop) + "  " + padded(show.channel, channelWidth) + "  " +
            (description.empty() ? show.title : padded(show.title, titleWidth) + "  " + description);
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
        "Usage: sendora find TEXT [CHANNEL...] [--days N] [--format ics]\n"
        "The shows still to come whose title or description holds TEXT, in any letter case\n"
        "(\xC6/\xE6, \xD8/\xF8 and \xC5/\xE5 too), on each CHANNEL (the Channels setting's, else\n"
        "every channel with a cache file), sorted by start: weekday, date, start and end,\n"
        "channel, title and the description's first line.\n"
        "\n"
        "  --days N  N listing days from the current one, 1 to 7 (7 when left out), kept\n"
        "            and downloaded as 'sendora xmltv' keeps them\n"
        "  --format ics  the shows as an iCalendar document, for any calendar to import:\n"
        "            one event a show, its channel as the place\n"
        "\n"
        "Exit status as grep's: 0 when a show was found, 1 when none was, 2 for a usage\n"
        "error. Channels whose download failed are named on standard error.\n",
    .run = RunFind,
    .defaults = FindDefaults,
    .check = CheckText,
};

}  // namespace cli
