// `sendora completion bash|zsh`: the shell completion of the command.
#pragma once

#include <string>
#include <string_view>

namespace cli {

// The completion script for the shell ("bash" or "zsh"), the subcommands
// of the table among its words; empty for another.
std::string CompletionScript(std::string_view shell);

}  // namespace cli
