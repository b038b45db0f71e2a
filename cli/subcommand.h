// A subcommand of `sendora` as one descriptor: its word, how many
// arguments it takes, its options, its help and the function that runs it.
// The parser and the help walk the table of them (command_table.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace cli {

struct Arguments;

// An option's value as given: the text in the program's code page, and the
// bytes as the file service takes a path.
struct OptionValue {
    std::string text;
    std::string path;
};

// One option a subcommand takes.
struct Option {
    const char* name;  // "--next"
    bool takesValue;
    // Puts the value into the arguments; the usage error, or the empty text.
    std::string (*apply)(Arguments& arguments, const OptionValue& value);
};

inline constexpr size_t AnyNumber = SIZE_MAX;

struct Subcommand {
    const char* word;      // "now", as typed
    const char* synopsis;  // its row in the program's help: "now [CHANNEL]"
    const char* summary;   // and what it does, on that row
    // What a shell's completion menu shows beside the word; the summary when none.
    const char* shortSummary = nullptr;
    size_t fewestArguments = 0;
    size_t mostArguments = AnyNumber;
    const char* tooFew = nullptr;          // the usage error below fewestArguments
    const char* tooMany = nullptr;         // the usage error above mostArguments
    std::span<const Option> options = {};  // besides --help, which every subcommand takes
    const char* help = "";                 // what --help prints
    // Prints its answer and returns the exit status.
    int (*run)(const Arguments& arguments) = nullptr;
    // Sets what its options stand for when they are left out; may be none.
    void (*defaults)(Arguments& arguments) = nullptr;
    // A usage error that the counts do not catch, or the empty text; may be none.
    std::string (*check)(const Arguments& arguments) = nullptr;
};

// Every subcommand, in the order of the program's help.
std::span<const Subcommand* const> Subcommands();

// The subcommand of a word, or nothing.
const Subcommand* FindSubcommand(std::string_view word);

// The subcommand's word ("now"), or "sendora" for none.
const char* CommandWord(const Subcommand* command);

// The help text of a subcommand, or of the program for none: the usage,
// then one row a subcommand, their summaries in one column.
std::string HelpText(const Subcommand* command);

}  // namespace cli
