// `sendora icon`: the path of a channel's logo, as "Ikon" answers it.
#include "cli/command_support.h"
#include "cli/output.h"
#include "meters/meter_functions.h"
#include "meters/parameters.h"
#include "platform/console.h"
#include "settings/program_id_table.h"
#include "text/text.h"

namespace cli {
namespace {

constexpr int32_t IconInstance = 0;

std::string ApplyForm(Arguments& arguments, const OptionValue& value) {
    std::string form = text::UpperAscii(value.text);
    if (form == "RUND")
        arguments.form = "rund";
    else if (form == "FIRKANT")
        arguments.form = "firkant";
    else
        return "--form is rund or firkant, not \"" + value.text + "\"";
    return {};
}

constexpr Option Options[] = {{"--form", true, ApplyForm}};

int RunIcon(const Arguments& arguments) {
    const std::string& kanal = arguments.channels.front();
    // Unlike the other meters, "Ikon" looks an empty name up as it is.
    std::string listingId = settings::GetProgramID(meters::NormalisedName(kanal));
    std::string answer = meters::ChannelIcon(IconInstance, kanal, arguments.form);
    if (listingId == "999") {
        PrintLine(answer);
        ReportUnknownChannel(meters::NormalisedName(kanal));
        return ExitFailed;
    }
    std::string path = LogoPath(kanal, arguments.form);
    platform::WriteStandardOutput(PathAsUtf8(WithoutControls(path)) + "\n");
    return ExitAnswer;
}

}  // namespace

extern const Subcommand IconCommand = {
    .word = "icon",
    .synopsis = "icon CHANNEL",
    .summary = "the path of the channel's logo",
    .fewestArguments = 1,
    .mostArguments = 1,
    .tooFew = "icon needs a channel",
    .tooMany = "icon takes one channel",
    .options = Options,
    .help =
        "Usage: sendora icon CHANNEL [--form rund|firkant]\n"
        "The path of CHANNEL's logo picture, round (rund, when left out) or square (firkant).\n"
        "The pictures come with a skin; the path is given whether the file is there or not.\n",
    .run = RunIcon,
};

}  // namespace cli
