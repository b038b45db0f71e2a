#include "cli/run.h"

#include "cli/arguments.h"
#include "cli/command_support.h"
#include "cli/output.h"
#include "guide/downloads.h"
#include "guide/run_bound.h"
#include "guide/xmltv/xmltv_source.h"
#include "load/startup.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/folders.h"
#include "platform/registry.h"
#include "settings/settings_store.h"
#include "text/text.h"

namespace cli {
namespace {

// Tells on standard error which channels the run's deadline left without
// their download, and what they waited for: the site's pages or the guide.
bool ReportLeftOut(uint64_t runMilliseconds) {
    const std::vector<std::string>& channels = guide::LeftOutChannels();
    if (channels.empty()) return false;
    std::string names;
    for (const std::string& channel : channels) names += (names.empty() ? "" : ", ") + channel;
    const char* waitedFor = guide::xmltv::ListingsSource().empty()
                                ? "the listings site had not sent every page"
                                : "the XMLTV guide had not been read";
    PrintError(std::string(waitedFor) + " after " + std::to_string(runMilliseconds / 1000) +
               " s; left out: " + names);
    return true;
}

}  // namespace

int Run(const std::vector<platform::CommandArgument>& list, uint64_t runMilliseconds) {
    ParsedArguments parsed = ParseArguments(list);
    const Arguments& arguments = parsed.arguments;
    if (!parsed.error.empty()) {
        PrintError(parsed.error);
        platform::WriteStandardError(std::string("Try 'sendora ") +
                                     (arguments.command == nullptr
                                          ? "--help'.\n"
                                          : std::string(arguments.command->word) + " --help'.\n"));
        return ExitUsage;
    }
    if (arguments.help) {
        platform::WriteStandardOutput(text::Cp1252ToUtf8(HelpText(arguments.command)));
        return ExitAnswer;
    }
    if (arguments.version) {
        platform::WriteStandardOutput("sendora " SENDORA_VERSION "\n");
        return ExitAnswer;
    }

    // A cache or settings folder that another user can write is not used at
    // all: its files and links could be that user's.
    platform::Folders folders = platform::LocateFolders();
    for (const std::string& folder : {folders.host, folders.cache}) {
        std::string refusal = platform::FolderRefusal(folder);
        if (refusal.empty()) continue;
        PrintError(refusal);
        return ExitFailed;
    }

    // One evaluation: the core loaded as the library loads it (but for the
    // library's own load entry in the log), downloads waited for to their
    // end within the run's bound, then the meter functions once.
    guide::BoundRun(platform::SteadyMilliseconds() + runMilliseconds);
    load::RunLoadSequence(load::LoadEntry::Omitted);
    // Zone=local: the machine's clock and zone in place of Denmark's, for a
    // user whose guide and day are those of where the machine is.
    if (text::UpperAscii(text::TrimBlanks(settings::ReadSourceSetting("Zone"))) == "LOCAL") {
        platform::SetLocalClock(nullptr);
        platform::SetLocalZone(nullptr);
    }
    guide::KeepDownloadProblems(true);
    guide::SetDownloadWait(-1);
    guide::ForgetDownloadProblems();  // a run tells only of its own downloads
    int status = arguments.command->run(arguments);
    if (ReportLeftOut(runMilliseconds) && status == ExitAnswer) status = ExitFailed;
    std::string problem = platform::SettingsStoreProblem();
    if (!problem.empty()) PrintError(problem);
    return status;
}

}  // namespace cli
