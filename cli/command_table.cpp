// The table of subcommands. A subcommand is one file that defines its
// descriptor, and one row here.
#include <algorithm>
#include <array>
#include <cstring>

#include "cli/subcommand.h"

namespace cli {

extern const Subcommand NowCommand;
extern const Subcommand RestCommand;
extern const Subcommand IconCommand;
extern const Subcommand WaybarCommand;
extern const Subcommand FetchCommand;
extern const Subcommand ChannelsCommand;
extern const Subcommand ConfigCommand;
extern const Subcommand XmltvCommand;
extern const Subcommand GuideCommand;
extern const Subcommand FindCommand;
extern const Subcommand GridCommand;
extern const Subcommand RemindCommand;
extern const Subcommand CompletionCommand;

namespace {

constexpr std::array Table = {
    &NowCommand,      &RestCommand,   &IconCommand,       &WaybarCommand, &FetchCommand,
    &ChannelsCommand, &ConfigCommand, &XmltvCommand,      &GuideCommand,  &FindCommand,
    &RemindCommand,   &GridCommand,   &CompletionCommand,
};

std::string ProgramHelp() {
    size_t width = 0;
    for (const Subcommand* command : Table) width = std::max(width, std::strlen(command->synopsis));
    std::string rows;
    for (const Subcommand* command : Table) {
        std::string synopsis = command->synopsis;
        rows += "  " + synopsis + std::string(width - synopsis.size() + 2, ' ') + command->summary + "\n";
    }
    return "Usage: sendora COMMAND [ARGUMENTS]\n"
           "The Danish television schedule from the listings site, as the Sendora meters show it.\n"
           "\n"
           "Commands:\n" +
           rows +
           "\n"
           "CHANNEL is a name from 'sendora channels' in any letter case; TV2 when left out.\n"
           "'sendora COMMAND --help' tells more; 'sendora --version' prints the version.\n"
           "Exit status: 0 for an answer, 1 for an unknown channel or a failed download,\n"
           "2 for a usage error.\n";
}

}  // namespace

std::span<const Subcommand* const> Subcommands() { return Table; }

const Subcommand* FindSubcommand(std::string_view word) {
    for (const Subcommand* command : Table)
        if (word == command->word) return command;
    return nullptr;
}

const char* CommandWord(const Subcommand* command) { return command == nullptr ? "sendora" : command->word; }

std::string HelpText(const Subcommand* command) { return command == nullptr ? ProgramHelp() : command->help; }

}  // namespace cli
