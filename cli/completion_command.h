// `sendora completion bash|zsh`: the shell completion of the command.
#pragma once

#include <string_view>

#include "cli/arguments.h"

namespace cli {

// The completion script for the shell ("bash" or "zsh"); empty for another.
std::string_view CompletionScript(std::string_view shell);

// Prints the script of the shell named; see HelpText(Command::Completion).
int RunCompletion(const Arguments& arguments);

}  // namespace cli
