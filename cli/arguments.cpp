#include "cli/arguments.h"

#include <string_view>

namespace cli {
namespace {

std::string ApplyHelp(Arguments& arguments, const OptionValue&) {
    arguments.help = true;
    return {};
}

// Every subcommand takes it.
constexpr Option HelpOption{"--help", false, ApplyHelp};

// The subcommand's option of that name ("-h" is --help), or nothing.
const Option* FindOption(const Subcommand& command, std::string_view name) {
    if (name == "-h" || name == HelpOption.name) return &HelpOption;
    for (const Option& option : command.options)
        if (name == option.name) return &option;
    return nullptr;
}

// True when some subcommand takes an option of that name.
bool AnyTakes(std::string_view name) {
    for (const Subcommand* command : Subcommands())
        if (FindOption(*command, name) != nullptr) return true;
    return false;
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
    const Subcommand* command = FindSubcommand(first);
    if (command == nullptr) return "unknown command \"" + first + "\"";
    arguments.command = command;
    if (command->defaults != nullptr) command->defaults(arguments);

    std::string error;
    auto fail = [&error](std::string message) {
        if (error.empty()) error = std::move(message);
    };
    bool optionsEnded = false;
    for (size_t i = 1; i < list.size(); ++i) {
        const std::string& argument = list[i].text;
        if (optionsEnded || argument == "-" || argument.empty() || argument.front() != '-') {
            arguments.channels.push_back(argument);
            arguments.channelsExact &= list[i].exact;
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        size_t equals = argument.find('=');
        std::string name = argument.substr(0, equals);
        bool optionShaped = argument.compare(0, 2, "--") == 0 || argument == "-h";
        const Option* option = optionShaped ? FindOption(*command, name) : nullptr;
        if (option == nullptr) {
            fail(optionShaped && AnyTakes(name) ? std::string(command->word) + " takes no " + name
                                                : "unknown option \"" + name + "\"");
            continue;
        }
        OptionValue value;
        if (option->takesValue) {
            if (equals != std::string::npos) {
                value.text = argument.substr(equals + 1);
                value.path = list[i].path.substr(list[i].path.find('=') + 1);
            } else if (i + 1 < list.size()) {
                ++i;
                value.text = list[i].text;
                value.path = list[i].path;
            } else {
                fail(std::string(option->name) + " needs a value");
                continue;
            }
        } else if (equals != std::string::npos) {
            fail(std::string(option->name) + " takes no value");
            continue;
        }
        fail(option->apply(arguments, value));
    }
    size_t count = arguments.channels.size();
    if (count < command->fewestArguments)
        fail(command->tooFew != nullptr ? command->tooFew : std::string(command->word) + " needs more");
    if (command->check != nullptr) fail(command->check(arguments));
    if (count > command->mostArguments)
        fail(command->tooMany != nullptr ? command->tooMany : std::string(command->word) + " takes less");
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

}  // namespace cli
