// `sendora rest`: the rest of the listing day, as "ToolTip" answers it.
#include "cli/command_support.h"
#include "cli/options.h"
#include "cli/output.h"
#include "meters/meter_functions.h"
#include "meters/parameters.h"

namespace cli {
namespace {

constexpr int32_t ListInstance = 0;

constexpr Option Options[] = {RawOption};

int RunRest(const Arguments& arguments) {
    std::string kanal = ChannelOf(arguments);
    std::string list = meters::Tooltip(ListInstance, kanal);
    if (!IsKnownChannel(kanal)) {
        PrintLine(list);
        ReportUnknownChannel(meters::ChannelKey(kanal));
        return ExitFailed;
    }
    if (!list.empty()) PrintShown(WithLineFeeds(list), FormOf(arguments));
    return ReportFailedDownloads() ? ExitFailed : ExitAnswer;
}

}  // namespace

extern const Subcommand RestCommand = {
    .word = "rest",
    .synopsis = "rest [CHANNEL]",
    .summary = "the rest of the listing day, one show a line",
    .shortSummary = "the rest of the listing day",
    .mostArguments = 1,
    .tooMany = "rest takes one channel",
    .options = Options,
    .help =
        "Usage: sendora rest [CHANNEL] [--raw]\n"
        "The shows of CHANNEL (TV2 when left out) from the one on now to the end of the\n"
        "listing day, one a line: start, title and category.\n"
        "\n"
        "  --raw  the meter's exact text: the site's character references such as &amp;\n"
        "         left as they are (decoded when left out)\n",
    .run = RunRest,
};

}  // namespace cli
