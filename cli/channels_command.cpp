// `sendora channels`: the program-ID table.
#include "cli/command_support.h"
#include "cli/output.h"
#include "guide/xmltv/xmltv_source.h"
#include "settings/program_id_table.h"
#include "text/codec.h"
#include "text/text.h"

namespace cli {
namespace {

// With an XMLTV guide as the source: each of its channels, its id, a tab,
// its display name, a tab and the keys that answer to it (none: "-").
int RunSourceChannels(const std::string& source) {
    guide::xmltv::SourceChannels found = guide::xmltv::ReadSourceChannels(source);
    if (found.fetchFailure.kind != platform::HttpFailureKind::None) {
        guide::DownloadProblem problem;
        problem.failure = found.fetchFailure;
        problem.fromGuide = true;
        PrintError(ProblemText(problem) + " (" + source + ")");
        return ExitFailed;
    }
    if (!found.problem.empty()) {
        PrintError("the XMLTV guide " + source + " could not be read: " + found.problem);
        return ExitFailed;
    }
    for (const guide::xmltv::SourceChannel& channel : found.channels) {
        std::string keys;
        for (const std::string& key : channel.keys) keys += (keys.empty() ? "" : ",") + key;
        PrintLine(text::BlankControls(text::Utf8ToCp1252(channel.id)) + "\t" +
                  text::BlankControls(text::Utf8ToCp1252(channel.name)) + "\t" + (keys.empty() ? "-" : keys));
    }
    return ExitAnswer;
}

// Every stored row: channel, a tab, listing id.
int RunChannels(const Arguments&) {
    const std::string source = guide::xmltv::ListingsSource();
    if (!source.empty()) return RunSourceChannels(source);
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
        "Every channel of the program-ID table, built in or added by hand, with its listing id.\n"
        "With an XMLTV guide as the source (ListingsSource), every channel of the guide: its\n"
        "id, its name and the channels of the table that answer to it (- for none).\n",
    .run = RunChannels,
};

}  // namespace cli
