// `sendora waybar`: one JSON object for a waybar custom module.
#include "cli/command_support.h"
#include "cli/options.h"
#include "cli/output.h"
#include "meters/meter_functions.h"
#include "meters/parameters.h"
#include "platform/console.h"

namespace cli {
namespace {

// Its three meters: the show on now, its percent gone, the rest of the day.
constexpr int32_t AnswerInstance = 0;
constexpr int32_t PercentInstance = 1;
constexpr int32_t ListInstance = 2;

constexpr Option Options[] = {FormatOption, RawOption};

int RunWaybar(const Arguments& arguments) {
    std::string kanal = ChannelOf(arguments);
    std::string answer = OverviewAnswer(AnswerInstance, kanal, "0", arguments.format.value_or(""));
    std::string list;
    Percent percent;
    const char* state = "error";
    if (IsKnownChannel(kanal)) {
        percent = PercentGone(PercentInstance, kanal);
        list = meters::Tooltip(ListInstance, kanal);
        state = percent.showOn ? "on" : "none";
    } else {
        ReportUnknownChannel(meters::ChannelKey(kanal));
    }
    if (ReportFailedDownloads()) state = "error";
    // Waybar's "escape" keeps it from reading the decoded texts as markup.
    std::string object = "{\"text\": " + JsonString(ShownText(answer, FormOf(arguments))) +
                         ", \"tooltip\": " + JsonString(ShownText(WithLineFeeds(list), FormOf(arguments))) +
                         ", \"percentage\": " + std::to_string(percent.gone) + ", \"class\": \"" + state +
                         "\"}\n";
    platform::WriteStandardOutput(object);
    // Waybar hides a module whose command fails, so the error goes in its class.
    return ExitAnswer;
}

}  // namespace

extern const Subcommand WaybarCommand = {
    .word = "waybar",
    .synopsis = "waybar [CHANNEL]",
    .summary = "one JSON object for a waybar custom module",
    .shortSummary = "one JSON object for a waybar module",
    .mostArguments = 1,
    .tooMany = "waybar takes one channel",
    .options = Options,
    .help =
        "Usage: sendora waybar [CHANNEL] [--format TEMPLATE] [--raw]\n"
        "One line of JSON for a waybar custom module (\"return-type\": \"json\"): \"text\" the\n"
        "show on now as 'sendora now' gives it, \"tooltip\" the rest of the day, \"percentage\"\n"
        "how much of the show has gone, \"class\" \"on\", \"none\" (no show on now) or \"error\"\n"
        "(an unknown channel or a failed download). The exit status is 0 whenever the\n"
        "object was written, as waybar hides a module whose command fails. The site's\n"
        "character references such as &amp; are decoded; --raw leaves them as the meters\n"
        "have them.\n",
    .run = RunWaybar,
};

}  // namespace cli
