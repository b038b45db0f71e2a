#include "cli/guide_command.h"

#include <algorithm>

#include "cli/commands.h"
#include "cli/config_command.h"
#include "cli/output.h"
#include "cli/xmltv_command.h"
#include "guide/cache_file.h"
#include "meters/parameters.h"
#include "platform/console.h"
#include "xmltv/danish_time.h"
#include "xmltv/xml_text.h"

namespace cli {
namespace {

// Sections: the clock of --at, the meters' answers, the layout.

// How many downloads run at once: a handful of channels in parallel, gentle
// with the site.
constexpr size_t GuideDownloadsTogether = 4;

platform::LocalTime fixedMoment;
platform::LocalTime FixedClock() { return fixedMoment; }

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
        row.next.push_back(next[0] + " " + xmltv::ReadableUtf8(next[1]));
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
        line += row.showOn ? row.start + "\xE2\x80\x93" + row.end : std::string(11, ' ');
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

int RunGuide(const Arguments& arguments) {
    int status = ExitAnswer;
    std::vector<std::string> named = arguments.channels.empty() ? ChannelsSetting() : arguments.channels;
    std::vector<std::string> keys;
    if (named.empty()) {
        keys = ChannelsWithCacheFiles();
    } else {
        for (const std::string& kanal : named) {
            std::string key = meters::ChannelKey(kanal);
            if (!IsKnownChannel(kanal)) {
                ReportUnknownChannel(key);
                status = ExitFailed;
            } else if (std::find(keys.begin(), keys.end(), key) == keys.end()) {
                keys.push_back(key);
            }
        }
    }
    if (keys.size() > MostChannels) keys.resize(MostChannels);
    if (arguments.at) {
        fixedMoment = ListingDayMoment(platform::Now(), *arguments.at);
        platform::SetLocalClock(FixedClock);
    }

    // The missing cache files first, together; the meters then find them.
    std::vector<PlannedDownload> downloads;
    for (const std::string& key : keys)
        if (!guide::GuideCacheFileExists(key)) downloads.push_back({key, "0", std::nullopt});
    RunDownloads(downloads, GuideDownloadsTogether);
    for (const PlannedDownload& download : downloads)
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

}  // namespace cli
