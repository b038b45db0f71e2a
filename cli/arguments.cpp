#include "cli/arguments.h"

#include <array>
#include <climits>
#include <initializer_list>
#include <string_view>

#include "text/text.h"

namespace cli {
namespace {

struct CommandRow {
    Command command;
    const char* word;
    size_t fewestChannels;
    size_t mostChannels;
};

constexpr size_t Any = SIZE_MAX;

constexpr std::array<CommandRow, 11> Commands = {{
    {Command::Now, "now", 0, 1},
    {Command::Rest, "rest", 0, 1},
    {Command::Icon, "icon", 1, 1},
    {Command::Waybar, "waybar", 0, 1},
    {Command::Fetch, "fetch", 0, Any},
    {Command::Channels, "channels", 0, 0},
    {Command::Config, "config", 0, 2},
    {Command::Xmltv, "xmltv", 0, Any},
    {Command::Guide, "guide", 0, Any},
    {Command::Find, "find", 1, Any},
    {Command::Completion, "completion", 1, 1},
}};

const CommandRow* FindCommand(std::string_view word) {
    for (const CommandRow& row : Commands)
        if (word == row.word) return &row;
    return nullptr;
}

enum class Option { Help, Next, Format, Link, Form, Days, Output, NoDownload, Raw, At };

struct OptionRow {
    Option option;
    const char* name;
    bool takesValue;
    std::initializer_list<Command> commands;  // empty: every command
};

const std::array<OptionRow, 10> Options = {{
    {Option::Help, "--help", false, {}},
    {Option::Next, "--next", true, {Command::Now, Command::Guide}},
    {Option::Format, "--format", true, {Command::Now, Command::Waybar}},
    {Option::Link, "--link", false, {Command::Now}},
    {Option::Form, "--form", true, {Command::Icon}},
    {Option::Days, "--days", true, {Command::Xmltv, Command::Find}},
    {Option::Output, "--output", true, {Command::Xmltv}},
    {Option::NoDownload, "--no-download", false, {Command::Xmltv}},
    {Option::Raw, "--raw", false, {Command::Now, Command::Rest, Command::Waybar}},
    {Option::At, "--at", true, {Command::Guide}},
}};

const OptionRow* FindOption(std::string_view name) {
    if (name == "-h") name = "--help";
    for (const OptionRow& row : Options)
        if (name == row.name) return &row;
    return nullptr;
}

bool Allows(const OptionRow& row, Command command) {
    if (row.commands.size() == 0) return true;
    for (Command allowed : row.commands)
        if (allowed == command) return true;
    return false;
}

// An optional minus and one to nine digits: a number the meters read as
// it is written.
bool IsWholeNumber(std::string_view s) {
    if (!s.empty() && s.front() == '-') s.remove_prefix(1);
    if (s.empty() || s.size() > 9) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// "HH:MM" with hours 00 to 23 and minutes 00 to 59.
bool IsClockText(std::string_view s) {
    auto digit = [&s](size_t i) { return s[i] >= '0' && s[i] <= '9'; };
    return s.size() == 5 && digit(0) && digit(1) && s[2] == ':' && digit(3) && digit(4) &&
           (s[0] - '0') * 10 + (s[1] - '0') < 24 && s[3] < '6';
}

// The error of one argument list, or the empty text; `arguments` is filled
// as far as the list was read.
std::string Parse(const std::vector<platform::CommandArgument>& list, Arguments& arguments) {
    if (list.empty()) return "no command given";
    const std::string& first = list[0].text;
    if (first == "--version") {
        arguments.version = true;
        return list.size() == 1 ? "" : "--version takes nothing after it";
    }
    if (first == "--help" || first == "-h") {
        arguments.help = true;
        return "";
    }
    const CommandRow* command = FindCommand(first);
    if (command == nullptr) return "unknown command \"" + first + "\"";
    arguments.command = command->command;

    std::string error;
    auto fail = [&error](std::string message) {
        if (error.empty()) error = std::move(message);
    };
    bool optionsEnded = false;
    bool nextGiven = false;
    bool daysGiven = false;
    for (size_t i = 1; i < list.size(); ++i) {
        const std::string& argument = list[i].text;
        if (optionsEnded || argument == "-" || argument.empty() || argument.front() != '-') {
            arguments.channels.push_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        size_t equals = argument.find('=');
        std::string name = argument.substr(0, equals);
        const OptionRow* option =
            argument.compare(0, 2, "--") == 0 || argument == "-h" ? FindOption(name) : nullptr;
        if (option == nullptr) {
            fail("unknown option \"" + name + "\"");
            continue;
        }
        if (!Allows(*option, command->command)) {
            fail(std::string(command->word) + " takes no " + option->name);
            continue;
        }
        std::string value;
        std::string pathValue;
        if (option->takesValue) {
            if (equals != std::string::npos) {
                value = argument.substr(equals + 1);
                pathValue = list[i].path.substr(list[i].path.find('=') + 1);
            } else if (i + 1 < list.size()) {
                ++i;
                value = list[i].text;
                pathValue = list[i].path;
            } else {
                fail(std::string(option->name) + " needs a value");
                continue;
            }
        } else if (equals != std::string::npos) {
            fail(std::string(option->name) + " takes no value");
            continue;
        }
        switch (option->option) {
            case Option::Help:
                arguments.help = true;
                break;
            case Option::Next:
                if (command->command == Command::Guide) {
                    if (value.size() != 1 || value[0] < '0' || value[0] > '9')
                        fail("--next is a number from 0 to 9, not \"" + value + "\"");
                } else if (!IsWholeNumber(value)) {
                    fail("--next needs a whole number, not \"" + value + "\"");
                }
                arguments.next = value;
                nextGiven = true;
                break;
            case Option::At:
                if (!IsClockText(value)) fail("--at needs a time as HH:MM, not \"" + value + "\"");
                arguments.at = value;
                break;
            case Option::Format:
                arguments.format = value;
                break;
            case Option::Link:
                arguments.link = true;
                break;
            case Option::Form: {
                std::string form = text::UpperAscii(value);
                if (form == "RUND")
                    arguments.form = "rund";
                else if (form == "FIRKANT")
                    arguments.form = "firkant";
                else
                    fail("--form is rund or firkant, not \"" + value + "\"");
                break;
            }
            case Option::Days:
                if (value.size() != 1 || value[0] < '1' || value[0] > '7')
                    fail("--days is a number from 1 to 7, not \"" + value + "\"");
                else
                    arguments.days = value[0] - '0';
                daysGiven = true;
                break;
            case Option::Output:
                if (pathValue.empty())
                    fail("--output needs a file name");
                else
                    arguments.outputPath = pathValue;
                break;
            case Option::NoDownload:
                arguments.noDownload = true;
                break;
            case Option::Raw:
                arguments.raw = true;
                break;
        }
    }
    if (!nextGiven && command->command == Command::Guide) arguments.next = "1";
    if (!daysGiven && command->command == Command::Find) arguments.days = 7;
    size_t count = arguments.channels.size();
    if (count < command->fewestChannels)
        fail(std::string(command->word) + (command->command == Command::Icon   ? " needs a channel"
                                           : command->command == Command::Find ? " needs a text to look for"
                                           : command->command == Command::Completion
                                               ? " needs a shell: bash or zsh"
                                               : " needs more"));
    if (command->command == Command::Find && count > 0 && arguments.channels.front().empty())
        fail("find needs a text to look for, not an empty one");
    if (count > command->mostChannels) {
        if (command->mostChannels == 0)
            fail(std::string(command->word) + " takes no channel");
        else if (command->command == Command::Config)
            fail("config takes a setting's name and at most one value");
        else if (command->command == Command::Completion)
            fail("completion takes one shell: bash or zsh");
        else
            fail(std::string(command->word) + " takes one channel");
    }
    return error;
}

}  // namespace

ParsedArguments ParseArguments(const std::vector<platform::CommandArgument>& arguments) {
    ParsedArguments parsed;
    parsed.error = Parse(arguments, parsed.arguments);
    // Asking for help is never a mistake (an unknown command stops the
    // reading before any --help is seen).
    if (parsed.arguments.help) parsed.error.clear();
    return parsed;
}

const char* CommandWord(Command command) {
    for (const CommandRow& row : Commands)
        if (row.command == command) return row.word;
    return "sendora";
}

std::string HelpText(Command command) {
    switch (command) {
        case Command::None:
            return "Usage: sendora COMMAND [ARGUMENTS]\n"
                   "The Danish television schedule from the listings site, as the Sendora meters show it.\n"
                   "\n"
                   "Commands:\n"
                   "  now [CHANNEL]        the show on now (or a later one), filled into a template\n"
                   "  rest [CHANNEL]       the rest of the listing day, one show a line\n"
                   "  icon CHANNEL         the path of the channel's logo\n"
                   "  waybar [CHANNEL]     one JSON object for a waybar custom module\n"
                   "  fetch [CHANNEL...]   download today's listing now\n"
                   "  channels             the channels and their listing ids\n"
                   "  config [NAME [VALUE]]  list, show or set the settings\n"
                   "  xmltv [CHANNEL...]   an XMLTV guide of one or more days\n"
                   "  guide [CHANNEL...]   what is on now across channels, one row a channel\n"
                   "  find TEXT [CHANNEL...]  when is it on: the coming shows that hold TEXT\n"
                   "  completion bash|zsh  the shell completion script\n"
                   "\n"
                   "CHANNEL is a name from 'sendora channels' in any letter case; TV2 when left out.\n"
                   "'sendora COMMAND --help' tells more; 'sendora --version' prints the version.\n"
                   "Exit status: 0 for an answer, 1 for an unknown channel or a failed download,\n"
                   "2 for a usage error.\n";
        case Command::Now:
            return "Usage: sendora now [CHANNEL] [--next N] [--format TEMPLATE] [--link] [--raw]\n"
                   "The show on now on CHANNEL (TV2 when left out), filled into TEMPLATE.\n"
                   "\n"
                   "  --next N           the Nth show after the one on now (0, the show on now, when left "
                   "out)\n"
                   "  --format TEMPLATE  the template, with placeholders such as %start, %slut, %program,\n"
                   "                     %kategori, %beskrivelse, %mingået, %mintilbage, %procentgået;\n"
                   "                     the DefaultString setting when left out\n"
                   "  --link             the channel's page on the listings site on a second line\n"
                   "  --raw              the meter's exact text: the site's character references such\n"
                   "                     as &amp; left as they are (decoded when left out)\n";
        case Command::Rest:
            return "Usage: sendora rest [CHANNEL] [--raw]\n"
                   "The shows of CHANNEL (TV2 when left out) from the one on now to the end of the\n"
                   "listing day, one a line: start, title and category.\n"
                   "\n"
                   "  --raw  the meter's exact text: the site's character references such as &amp;\n"
                   "         left as they are (decoded when left out)\n";
        case Command::Icon:
            return "Usage: sendora icon CHANNEL [--form rund|firkant]\n"
                   "The path of CHANNEL's logo picture, round (rund, when left out) or square (firkant).\n"
                   "The pictures come with a skin; the path is given whether the file is there or not.\n";
        case Command::Waybar:
            return "Usage: sendora waybar [CHANNEL] [--format TEMPLATE] [--raw]\n"
                   "One line of JSON for a waybar custom module (\"return-type\": \"json\"): \"text\" the\n"
                   "show on now as 'sendora now' gives it, \"tooltip\" the rest of the day, \"percentage\"\n"
                   "how much of the show has gone, \"class\" \"on\", \"none\" (no show on now) or \"error\"\n"
                   "(an unknown channel or a failed download). The exit status is 0 whenever the\n"
                   "object was written, as waybar hides a module whose command fails. The site's\n"
                   "character references such as &amp; are decoded; --raw leaves them as the meters\n"
                   "have them.\n";
        case Command::Fetch:
            return "Usage: sendora fetch [CHANNEL...]\n"
                   "Downloads today's listing of each CHANNEL (TV2 when left out) now, as the meters do\n"
                   "when a channel's file is missing, and prints one line for each: the listing day it\n"
                   "got, its shows and category pages, the time taken and where the file is; or, on\n"
                   "standard error, why it got no listing.\n";
        case Command::Channels:
            return "Usage: sendora channels\n"
                   "Every channel of the program-ID table, built in or added by hand, with its listing id.\n";
        case Command::Config:
            return "Usage: sendora config [NAME [VALUE]]\n"
                   "Without NAME every setting with its value (a setting left empty shows its default);\n"
                   "with NAME that setting's value; with VALUE too the setting is set to it.\n"
                   "ProxyPassword is never shown, only whether it is set. To set it give - as VALUE\n"
                   "and type it (it is not shown) or pipe it in: it is never taken from the command\n"
                   "line, where other users and the shell's history would see it.\n";
        case Command::Guide:
            return "Usage: sendora guide [CHANNEL...] [--at HH:MM] [--next N]\n"
                   "What is on now on each CHANNEL, one row a channel: start and end, title, how much\n"
                   "has gone as a bar and in percent, then the next shows. Without CHANNEL the\n"
                   "channels of the Channels setting ('sendora config Channels DR1,DR2,TV2'), else\n"
                   "every channel with a cache file. The rows fit the terminal's width (or COLUMNS);\n"
                   "colour only on a terminal, and never with NO_COLOR set.\n"
                   "\n"
                   "  --at HH:MM  what is on at that time of the listing day instead of now (before\n"
                   "              05:00: the night after the day)\n"
                   "  --next N    how many of the next shows, 0 to 9 (1 when left out)\n";
        case Command::Find:
            return "Usage: sendora find TEXT [CHANNEL...] [--days N]\n"
                   "The shows still to come whose title or description holds TEXT, in any letter case\n"
                   "(\xC6/\xE6, \xD8/\xF8 and \xC5/\xE5 too), on each CHANNEL (the Channels setting's, else\n"
                   "every channel with a cache file), sorted by start: weekday, date, start and end,\n"
                   "channel, title and the description's first line.\n"
                   "\n"
                   "  --days N  N listing days from the current one, 1 to 7 (7 when left out), kept\n"
                   "            and downloaded as 'sendora xmltv' keeps them\n"
                   "\n"
                   "Exit status as grep's: 0 when a show was found, 1 when none was, 2 for a usage\n"
                   "error. Channels whose download failed are named on standard error.\n";
        case Command::Completion:
            return "Usage: sendora completion bash|zsh\n"
                   "The completion script of the shell: commands, options, and the channel names of\n"
                   "'sendora channels'. The package installs both; by hand, for bash:\n"
                   "  source <(sendora completion bash)\n"
                   "and for zsh, in a folder of $fpath:\n"
                   "  sendora completion zsh > ~/.zfunc/_sendora\n";
        case Command::Xmltv:
            return "Usage: sendora xmltv [CHANNEL...] [--days N] [--output FILE] [--no-download]\n"
                   "An XMLTV document of the listings of each CHANNEL (every channel with a cache file\n"
                   "when left out), to standard output or FILE.\n"
                   "\n"
                   "  --days N        N listing days from the current one, 1 to 7 (1 when left out);\n"
                   "                  the later days are kept in the cache folder's \"Dage\" folder and\n"
                   "                  downloaded again when they are older than 12 hours\n"
                   "  --output FILE   the file to write, replaced whole when the document is done\n"
                   "  --no-download   only the files already there\n";
    }
    return {};
}

}  // namespace cli
