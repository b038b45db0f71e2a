#include "cli/run.h"

#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/completion_command.h"
#include "cli/config_command.h"
#include "cli/find_command.h"
#include "cli/guide_command.h"
#include "cli/output.h"
#include "cli/xmltv_command.h"
#include "guide/channel_download.h"
#include "guide/downloads.h"
#include "load/startup.h"
#include "platform/console.h"
#include "platform/folders.h"
#include "platform/registry.h"
#include "text/text.h"

namespace cli {
namespace {

int RunCommand(const Arguments& arguments) {
    switch (arguments.command) {
        case Command::Now:
            return RunNow(arguments);
        case Command::Rest:
            return RunRest(arguments);
        case Command::Icon:
            return RunIcon(arguments);
        case Command::Waybar:
            return RunWaybar(arguments);
        case Command::Fetch:
            return RunFetch(arguments);
        case Command::Channels:
            return RunChannels(arguments);
        case Command::Config:
            return RunConfig(arguments);
        case Command::Xmltv:
            return RunXmltv(arguments);
        case Command::Guide:
            return RunGuide(arguments);
        case Command::Find:
            return RunFind(arguments);
        case Command::Completion:
            return RunCompletion(arguments);
        case Command::None:
            break;
    }
    return ExitUsage;
}

}  // namespace

int Run(const std::vector<platform::CommandArgument>& list) {
    ParsedArguments parsed = ParseArguments(list);
    const Arguments& arguments = parsed.arguments;
    if (!parsed.error.empty()) {
        PrintError(parsed.error);
        platform::WriteStandardError(
            std::string("Try 'sendora ") +
            (arguments.command == Command::None ? "" : CommandWord(arguments.command)) +
            (arguments.command == Command::None ? "--help'.\n" : " --help'.\n"));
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
    // end, then the meter functions once.
    core::RunLoadSequence(core::LoadEntry::Omitted);
    guide::KeepDownloadProblems(true);
    guide::SetDownloadWait(-1);
    BeginDownloadCount();
    int status = RunCommand(arguments);
    std::string problem = platform::SettingsStoreProblem();
    if (!problem.empty()) PrintError(problem);
    return status;
}

}  // namespace cli
