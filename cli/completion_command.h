// `sendora completion bash|zsh`: the shell completion of the command.
#pragma once

#include <string_view>

namespace cli {

// The completion script for the shell ("bash" or "zsh"); empty for another.
std::string_view CompletionScript(std::string_view shell);

}  // namespace cli
