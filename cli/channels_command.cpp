// `sendora channels`: the program-ID table.
#include "cli/command_support.h"
#include "cli/output.h"
#include "settings/program_id_table.h"

namespace cli {
namespace {

// Every stored row: channel, a tab, listing id.
int RunChannels(const Arguments&) {
    for (const settings::StoredProgramId& row : settings::StoredProgramIds())
        PrintLine(row.channelKey + "\t" + row.listingId);
    return ExitAnswer;
}

}  // namespace

extern const Subcommand ChannelsCommand = {
    .word = "channels",
    .synopsis = "channels",
    .summary = "the channels and their listing ids",
    .mostArguments = 0,
    .tooMany = "channels takes no channel",
    .help =
        "Usage: sendora channels\n"
        "Every channel of the program-ID table, built in or added by hand, with its listing id.\n",
    .run = RunChannels,
};

}  // namespace cli
