// Sections: the shows of a listing day; the window; the page's file; the
// subcommand.
#include "cli/grid_command.h"

#include <algorithm>

#include "cli/channel_choice.h"
#include "cli/command_support.h"
#include "cli/day_files.h"
#include "cli/guide_command.h"
#include "cli/options.h"
#include "cli/output.h"
#include "cli/xmltv_command.h"
#include "core/paths.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "text/danish_weekdays.h"
#include "text/text.h"
#include "xmltv/cache_day.h"
#include "xmltv/programme_times.h"

namespace cli {
namespace {

constexpr std::string_view NotAvailable = "N/A";  // the cache file's mark of an empty field

// Two meter instances per channel, as `xmltv` numbers them: the lookup that
// keeps its listing day, and its logo.
int32_t LogoInstance(size_t channel) { return static_cast<int32_t>(2 * channel + 1); }
constexpr size_t MostChannels = 999 / 2;

// A logo larger than this is left out: the page stays a page.
constexpr size_t MostLogoBytes = 256 * 1024;

std::string FieldOrNothing(std::string_view field) {
    return field == NotAvailable ? std::string() : std::string(field);
}

xmltv::Minutes UtcOfLocal(const platform::LocalTime& local) {
    return xmltv::InstantOfDanishLocal(
               xmltv::MinutesAt({local.year, local.month, local.day}, local.hour * 60 + local.minute),
               std::nullopt)
        .utc;
}

// The channel's shows of the listing day `day` days after its current one,
// each placed in time; `date` becomes that day's date when the file has it.
std::vector<GridShow> ShowsOf(const std::string& key, int day, std::optional<xmltv::CivilDate>& date) {
    std::optional<std::string> text = ListingDayText(key, day);
    if (!text) return {};
    std::optional<xmltv::CivilDate> listingDate = ListingDateOf(*text, day + 1);
    if (!listingDate) return {};
    if (!date) date = listingDate;
    xmltv::CachedDay cached = xmltv::ReadCachedDay(*text);
    xmltv::ChannelClock walk;
    walk.BeginDay(*listingDate);
    std::vector<GridShow> shows;
    for (const xmltv::ShowLine& line : cached.shows) {
        std::optional<xmltv::ProgrammeTimes> times = walk.Place(line.Field(0), line.Field(1));
        if (!times || !line.Complete() || times->stop.utc <= times->start.utc) continue;
        shows.push_back({times->start, times->stop, std::string(line.Field(2)), FieldOrNothing(line.Field(3)),
                         FieldOrNothing(line.Field(4))});
    }
    return shows;
}

std::string LogoUri(size_t index, const std::string& key) {
    std::string path = ChannelLogoFile(LogoInstance(index), key);
    std::string bytes;
    if (path.empty() || !platform::ReadWholeFile(path, bytes, MostLogoBytes)) return {};
    return PictureDataUri(path, bytes);
}

}  // namespace

GridWindow GridWindowOf(const std::vector<GridChannel>& channels, xmltv::Minutes now,
                        std::optional<xmltv::Minutes> at, int hours) {
    GridWindow window;
    window.now = now;
    std::optional<xmltv::Minutes> first, last;
    for (const GridChannel& channel : channels)
        for (const GridShow& show : channel.shows) {
            first = std::min(first.value_or(show.start.utc), show.start.utc);
            last = std::max(last.value_or(show.stop.utc), show.stop.utc);
        }
    if (!first) {
        window.start = window.stop = at.value_or(now);
        return window;
    }
    xmltv::Minutes moment = at.value_or(now);
    std::optional<xmltv::Minutes> start;
    for (const GridChannel& channel : channels)
        for (const GridShow& show : channel.shows)
            if (show.start.utc <= moment && moment < show.stop.utc)
                start = std::min(start.value_or(show.start.utc), show.start.utc);
    // A long show on now begins the window at most an hour before the
    // moment (at its half hour), so that now stays in sight; it is cut there.
    auto halfHourBefore = [](xmltv::Minutes m) { return m - ((m % 30) + 30) % 30; };
    xmltv::Minutes earliest = halfHourBefore(moment - 60);
    if (!start) start = std::max(*first, halfHourBefore(moment));
    window.start = std::max(*start, earliest);
    window.stop = std::max(window.start, std::min(window.start + hours * 60LL, *last));
    return window;
}

int WriteGridPage(const std::vector<std::string>& keys, const GridRequest& request, const std::string& path) {
    int status = PrepareListingDays(keys, request.day + 1, true) ? ExitAnswer : ExitFailed;

    platform::LocalTime clock = platform::Now();
    xmltv::Minutes now = UtcOfLocal(clock);
    std::optional<xmltv::CivilDate> date;
    std::vector<GridChannel> channels;
    for (size_t i = 0; i < keys.size() && i < MostChannels; ++i)
        channels.push_back({keys[i], LogoUri(i, keys[i]), ShowsOf(keys[i], request.day, date)});
    if (!date) date = xmltv::AddDays(SiteDay(clock), request.day);

    // --at is a time of the listing day shown; a later day without it begins
    // at its first show, the current one at now.
    std::optional<xmltv::Minutes> at;
    if (request.at) {
        platform::LocalTime moment = ListingDayMoment(
            platform::LocalTime{date->year, date->month, date->day, 0, 12, 0, 0, 0}, *request.at);
        at = UtcOfLocal(moment);
    } else if (request.day > 0) {
        at = 0;  // a moment before every show: from the day's first
    }
    GridWindow window = GridWindowOf(channels, now, at, request.hours);
    xmltv::Minutes evening = xmltv::InstantOfDanishLocal(xmltv::MinutesAt(*date, 20 * 60), std::nullopt).utc;
    if (window.start <= evening && evening < window.stop) window.evening = evening;
    window.dayName = std::string(text::DanishWeekdayName(xmltv::Weekday(*date))) + " " +
                     text::TwoDigits(date->day) + "." + text::TwoDigits(date->month);

    if (WriteWholeOutput(path, GridPage(channels, window)))
        platform::WriteStandardOutput(PathAsUtf8(WithoutControls(path)) + "\n");
    else
        status = ExitFailed;
    return status;
}

namespace {

// One or two digits, read as the other options read theirs.
std::string ApplyHours(Arguments& arguments, const OptionValue& value) {
    const std::string& hours = value.text;
    int count = 0;
    bool digits = !hours.empty() && hours.size() <= 2;
    for (char c : hours) {
        digits = digits && c >= '0' && c <= '9';
        count = count * 10 + (c - '0');
    }
    if (!digits || count < 1 || count > 24) return "--hours is a number from 1 to 24, not \"" + hours + "\"";
    arguments.hours = count;
    return {};
}

std::string ApplyDay(Arguments& arguments, const OptionValue& value) {
    const std::string& day = value.text;
    if (day.size() != 1 || day[0] < '0' || day[0] > '0' + MostDayOffsets)
        return "--day is a number from 0 to 6, not \"" + day + "\"";
    arguments.day = day[0] - '0';
    return {};
}

constexpr Option Options[] = {
    AtOption,
    {"--hours", true, ApplyHours},
    {"--day", true, ApplyDay},
    OutputOption,
};

int RunGrid(const Arguments& arguments) {
    bool anyUnknown = false;
    std::vector<std::string> keys = ChosenChannelKeys(arguments.channels, anyUnknown);
    std::string path = arguments.outputPath.value_or(core::Paths().CacheFolder + "grid.html");
    if (!arguments.outputPath) platform::CreateFolder(core::Paths().CacheFolder);  // fails when it exists
    int status = WriteGridPage(keys, GridRequest{arguments.at, arguments.hours, arguments.day}, path);
    if (anyUnknown) status = ExitFailed;
    return status;
}

}  // namespace

extern const Subcommand GridCommand = {
    .word = "grid",
    .synopsis = "grid [CHANNEL...]",
    .summary = "the guide grid page for a browser: channels by time, a line at now",
    .shortSummary = "the guide grid page for a browser",
    .options = Options,
    .help =
        "Usage: sendora grid [CHANNEL...] [--at HH:MM] [--hours N] [--day N] [--output FILE]\n"
        "Writes the guide as one HTML page for a browser, and prints its path: a row a\n"
        "CHANNEL, a box a show as long as it runs, a line at now that moves each minute.\n"
        "Without CHANNEL the channels of the Channels setting, else every channel with a\n"
        "cache file. Listing days that are missing are downloaded first.\n"
        "\n"
        "  --at HH:MM     begin at the show on at that time of the listing day (before\n"
        "                 05:00: the night after the day) instead of the show on now\n"
        "  --hours N      how many hours the page shows, 1 to 24 (6 when left out)\n"
        "  --day N        the listing day N days after the current one, 0 to 6; without\n"
        "                 --at from its first show\n"
        "  --output FILE  the file to write (grid.html in the cache folder when left out),\n"
        "                 replaced whole when the page is done\n",
    .run = RunGrid,
};

}  // namespace cli
