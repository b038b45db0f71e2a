// The command line of `sendora`: which subcommand, its channels and options.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/subcommand.h"
#include "platform/process.h"

namespace cli {

// What the user asked for. Texts are in the program's code page.
struct Arguments {
    const Subcommand* command = nullptr;    // nothing: none named
    bool help = false;                      // --help: the help of the command, or of the program without one
    bool version = false;                   // --version, given without a command
    std::vector<std::string> channels;      // as given; `config` has NAME [VALUE] here
    bool channelsExact = true;              // no one of `channels` lost a character to the code page
    std::string next = "0";                 // now --next: the show number; guide --next: how many (1)
    std::optional<std::string> at;          // guide, grid --at: "HH:MM" of the listing day
    std::optional<std::string> format;      // now, waybar --format: the template
    bool link = false;                      // now --link
    std::string form = "rund";              // icon --form: "rund" or "firkant"
    int days = 1;                           // xmltv --days, 1 to 7; find --days (7)
    std::optional<std::string> outputPath;  // xmltv, grid --output, as the file service takes it
    std::optional<std::string> gridPath;    // fetch --grid: the grid page to write, as a path
    int hours = 6;                          // grid --hours, 1 to 24
    int day = 0;                            // grid --day: listing days after the current one, 0 to 6
    bool noDownload = false;                // xmltv --no-download
    bool raw = false;                       // now, rest, waybar --raw: the meters' bytes, nothing decoded
    std::optional<int> before;              // remind add --before: minutes before the start
    bool print = false;  // remind check --print: a line on standard output, no notification
};

// The arguments, or the message of a usage error.
struct ParsedArguments {
    Arguments arguments;
    std::string error;  // empty: none
};

// Parses the arguments after the program's name, by the subcommand's
// descriptor. Options may stand before, between or after the channels, as
// "--name value" or "--name=value"; "--" makes every later argument a
// channel. --help wins over every other mistake but an unknown command.
ParsedArguments ParseArguments(const std::vector<platform::CommandArgument>& arguments);

}  // namespace cli
