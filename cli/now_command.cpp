// `sendora now`: the show on now (or a later one), as "Program Oversigt"
// answers it.
#include "cli/command_support.h"
#include "cli/options.h"
#include "cli/output.h"
#include "meters/parameters.h"
#include "meters/render.h"
#include "settings/program_id_table.h"

namespace cli {
namespace {

// A run is a process of its own, so no answer is ever kept from an earlier one.
constexpr int32_t AnswerInstance = 0;

std::string ApplyNext(Arguments& arguments, const OptionValue& value) {
    arguments.next = value.text;
    return IsWholeNumber(value.text) ? "" : "--next needs a whole number, not \"" + value.text + "\"";
}

std::string ApplyLink(Arguments& arguments, const OptionValue&) {
    arguments.link = true;
    return {};
}

constexpr Option Options[] = {
    {"--next", true, ApplyNext},
    FormatOption,
    {"--link", false, ApplyLink},
    RawOption,
};

int RunNow(const Arguments& arguments) {
    std::string kanal = ChannelOf(arguments);
    std::string answer = OverviewAnswer(AnswerInstance, kanal, arguments.next, arguments.format.value_or(""));
    PrintShown(answer, FormOf(arguments));
    if (!IsKnownChannel(kanal)) {
        ReportUnknownChannel(meters::ChannelKey(kanal));
        return ExitFailed;
    }
    if (arguments.link) PrintLine(meters::ChannelPageAddress(settings::ListingIdNumber(ListingIdOf(kanal))));
    return ReportFailedDownloads() ? ExitFailed : ExitAnswer;
}

}  // namespace

extern const Subcommand NowCommand = {
    .word = "now",
    .synopsis = "now [CHANNEL]",
    .summary = "the show on now (or a later one), filled into a template",
    .shortSummary = "the show on now, filled into a template",
    .mostArguments = 1,
    .tooMany = "now takes one channel",
    .options = Options,
    .help =
        "Usage: sendora now [CHANNEL] [--next N] [--format TEMPLATE] [--link] [--raw]\n"
        "The show on now on CHANNEL (TV2 when left out), filled into TEMPLATE.\n"
        "\n"
        "  --next N           the Nth show after the one on now (0, the show on now, when left "
        "out)\n"
        "  --format TEMPLATE  the template, with placeholders such as %start, %slut, %program,\n"
        "                     %kategori, %beskrivelse, %mingået, %mintilbage, %procentgået;\n"
        "                     the DefaultString setting when left out\n"
        "  --link             the channel's page on the listings site on a second line\n"
        "  --raw              the meter's exact text: the site's character references such\n"
        "                     as &amp; left as they are (decoded when left out)\n",
    .run = RunNow,
};

}  // namespace cli
