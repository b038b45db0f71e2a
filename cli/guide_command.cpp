#include "cli/guide_command.h"

#include <algorithm>

#include "cli/channel_choice.h"
#include "cli/command_support.h"
#include "cli/options.h"
#include "cli/output.h"
#include "guide/cache_file.h"
#include "guide/download_batch.h"
#include "platform/console.h"
#include "text/clock_time.h"
#include "text/text.h"
#include "xmltv/danish_time.h"
#include "xmltv/xml_text.h"

namespace cli {
namespace {

// Sections: the clock of --at, the meters' answers, the layout.

// How many downloads run at once: a handful of channels in parallel, gentle
// with the site.
constexpr size_t GuideDownloadsTogether = 4;

// Every piece of the module's state: the moment of --at, which the clock
// of the run reads while it is set.
struct GuideCommandState {
    platform::LocalTime fixedMoment;
};

GuideCommandState& State() {
    static GuideCommandState state;
    return state;
}

platform::LocalTime FixedClock() { return State().fixedMoment; }

// Meter instances of one channel: its show on now, its percent, and one
// for each next show (at most 9).
constexpr int32_t InstancesPerChannel = 12;
int32_t InstanceOf(size_t channel, int slot) {
    return static_cast<int32_t>(channel * InstancesPerChannel + slot);
}
constexpr size_t MostChannels = 999 / InstancesPerChannel;

// The fields of a template filled with "\x1F" between them (a byte no site
// text keeps), or nothing when the meter answered a no-show text.
std::vector<std::string> Fields(const std::string& answer, size_t count) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t at; (at = answer.find('\x1F', start)) != std::string::npos; start = at + 1)
        fields.push_back(answer.substr(start, at - start));
    fields.push_back(answer.substr(start));
    if (fields.size() != count) fields.clear();
    return fields;
}

// A show's start or end as a row shows it: a time of day as the page had
// it, anything else (a blank, "99:00", or bytes a page slipped in) as the
// site's own "N/A", so that none of it reaches the terminal; right-aligned
// in the five columns of "HH:MM".
std::string ShownTime(const std::string& field) {
    std::string shown = text::IsClockTime(field) ? field : "N/A";
    return std::string(5 - shown.size(), ' ') + shown;
}

GuideRow RowOf(size_t index, const std::string& key, int nextShows) {
    GuideRow row;
    row.channel = xmltv::ReadableUtf8(key);
    std::string answer = OverviewAnswer(InstanceOf(index, 0), key, "0", "%start\x1F%slut\x1F%program");
    std::vector<std::string> fields = Fields(answer, 3);
    if (!fields.empty()) {
        row.showOn = true;
        row.start = fields[0];
        row.end = fields[1];
        row.title = xmltv::ReadableUtf8(fields[2]);
        row.percentGone = PercentGone(InstanceOf(index, 1), key).gone;
    } else {
        row.title = xmltv::ReadableUtf8(answer);
    }
    for (int n = 1; n <= nextShows; ++n) {
        std::vector<std::string> next =
            Fields(OverviewAnswer(InstanceOf(index, 1 + n), key, std::to_string(n), "%start\x1F%program"), 2);
        if (next.empty()) break;
        row.next.push_back(text::TrimBlanks(ShownTime(next[0])) + " " + xmltv::ReadableUtf8(next[1]));
    }
    return row;
}

std::string Padded(const std::string& utf8, int columns) {
    int width = DisplayWidth(utf8);
    return width >= columns ? utf8 : utf8 + std::string(static_cast<size_t>(columns - width), ' ');
}

constexpr int BarCells = 20;

// "[#####---------------]" as the stand-in host draws it.
std::string Bar(const GuideRow& row, bool colour) {
    int filled = row.showOn ? std::clamp(row.percentGone / 5, 0, BarCells) : 0;
    std::string done(static_cast<size_t>(filled), '#');
    std::string left(static_cast<size_t>(BarCells - filled), '-');
    if (colour) done = "\x1B[32m" + done + "\x1B[0m";
    return "[" + done + left + "]";
}

}  // namespace

platform::LocalTime ListingDayMoment(const platform::LocalTime& now, const std::string& hhmm) {
    int hour = (hhmm[0] - '0') * 10 + (hhmm[1] - '0');
    int minute = (hhmm[3] - '0') * 10 + (hhmm[4] - '0');
    xmltv::CivilDate day{now.year, now.month, now.day};
    if (now.hour < 5) day = xmltv::AddDays(day, -1);
    if (hour < 5) day = xmltv::AddDays(day, 1);
    return platform::LocalTime{day.year, day.month, day.day, xmltv::Weekday(day), hour, minute, 0, 0};
}

std::string GuideTable(const std::vector<GuideRow>& rows, int columns, bool colour) {
    int channelWidth = 0, titleWidth = 0;
    size_t mostNext = 0;
    for (const GuideRow& row : rows) {
        channelWidth = std::max(channelWidth, DisplayWidth(row.channel));
        titleWidth = std::max(titleWidth, DisplayWidth(row.title));
        mostNext = std::max(mostNext, row.next.size());
    }
    // channel, "HH:MM–HH:MM", the bar and "100%", two blanks between.
    const int fixed = channelWidth + 2 + 11 + 2 + (BarCells + 2) + 1 + 4;
    int nextWidth = 0;
    for (const GuideRow& row : rows)
        for (const std::string& next : row.next) nextWidth = std::max(nextWidth, DisplayWidth(next));
    if (columns > 0) {
        // The title and each next show share what is left alike, the title
        // at least 10 columns.
        int left = columns - fixed - 2 - static_cast<int>(2 * mostNext);
        int share = std::max(10, left / static_cast<int>(1 + mostNext));
        titleWidth = std::min(titleWidth, share);
        nextWidth = std::min(nextWidth,
                             std::max(0, (left - titleWidth) / std::max<int>(1, static_cast<int>(mostNext))));
    }
    // Next shows too narrow to read are left out rather than cut to nothing.
    constexpr int NarrowestNext = 9;  // "HH:MM" and a few letters
    bool showNext = nextWidth >= NarrowestNext;
    std::string out;
    for (const GuideRow& row : rows) {
        std::string line = colour ? "\x1B[1m" + Padded(row.channel, channelWidth) + "\x1B[0m"
                                  : Padded(row.channel, channelWidth);
        line += "  ";
        line +=
            row.showOn ? ShownTime(row.start) + "\xE2\x80\x93" + ShownTime(row.end) : std::string(11, ' ');
        line += "  " + Padded(CutToWidth(row.title, titleWidth), titleWidth);
        std::string percent = row.showOn ? std::to_string(row.percentGone) + "%" : "";
        line += "  " + Bar(row, colour) + " " + std::string(4 - percent.size(), ' ') + percent;
        for (size_t i = 0; showNext && i < row.next.size(); ++i) {
            std::string next = CutToWidth(row.next[i], nextWidth);
            if (i + 1 < row.next.size()) next = Padded(next, nextWidth);
            line += "  " + (colour ? "\x1B[2m" + next + "\x1B[0m" : next);
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        out += line + "\n";
    }
    return out;
}

namespace {

// Unless --next says otherwise, one next show. (Assigned as a character:
// the MinGW g++ 12 warns falsely of an overlapping copy for the literal.)
void GuideDefaults(Arguments& arguments) { arguments.next.assign(1, '1'); }

std::string ApplyNext(Arguments& arguments, const OptionValue& value) {
    arguments.next = value.text;
    if (value.text.size() != 1 || value.text[0] < '0' || value.text[0] > '9')
        return "--next is a number from 0 to 9, not \"" + value.text + "\"";
    return {};
}

constexpr Option Options[] = {
    {"--next", true, ApplyNext},
    AtOption,
};

int RunGuide(const Arguments& arguments) {
    int status = ExitAnswer;
    bool anyUnknown = false;
    std::vector<std::string> keys = ChosenChannelKeys(arguments.channels, anyUnknown);
    if (anyUnknown) status = ExitFailed;
    if (keys.size() > MostChannels) keys.resize(MostChannels);
    if (arguments.at) {
        State().fixedMoment = ListingDayMoment(platform::Now(), *arguments.at);
        platform::SetLocalClock(FixedClock);
    }

    // The missing cache files first, together; the meters then find them.
    std::vector<guide::PlannedDownload> downloads;
    for (const std::string& key : keys)
        if (!guide::GuideCacheFileExists(key)) downloads.push_back({key, "0", std::nullopt});
    guide::RunDownloads(downloads, GuideDownloadsTogether);
    for (const guide::PlannedDownload& download : downloads)
        if (download.problem.Any()) {
            ReportProblem(download.channel, download.problem);
            status = ExitFailed;
        }

    int nextShows = arguments.next[0] - '0';
    std::vector<GuideRow> rows;
    for (size_t i = 0; i < keys.size(); ++i) rows.push_back(RowOf(i, keys[i], nextShows));
    if (ReportFailedDownloads()) status = ExitFailed;
    platform::TerminalOutput terminal = platform::StandardOutputTerminal();
    platform::WriteStandardOutput(
        GuideTable(rows, terminal.columns, terminal.terminal && !terminal.noColour));
    return status;
}

}  // namespace

extern const Subcommand GuideCommand = {
    .word = "guide",
    .synopsis = "guide [CHANNEL...]",
    .summary = "what is on now across channels, one row a channel",
    .shortSummary = "what is on now across channels",
    .options = Options,
    .help =
        "Usage: sendora guide [CHANNEL...] [--at HH:MM] [--next N]\n"
        "What is on now on each CHANNEL, one row a channel: start and end, title, how much\n"
        "has gone as a bar and in percent, then the next shows. Without CHANNEL the\n"
        "channels of the Channels setting ('sendora config Channels DR1,DR2,TV2'), else\n"
        "every channel with a cache file. The rows fit the terminal's width (or COLUMNS);\n"
        "colour only on a terminal, and never with NO_COLOR set.\n"
        "\n"
        "  --at HH:MM  what is on at that time of the listing day instead of now (before\n"
        "              05:00: the night after the day)\n"
        "  --next N    how many of the next shows, 0 to 9 (1 when left out)\n",
    .run = RunGuide,
    .defaults = GuideDefaults,
};

}  // namespace cli
