// One run of `sendora`: the arguments read, the core loaded, one command.
#pragma once

#include <vector>

#include "platform/process.h"

namespace cli {

// Runs the command the arguments name and returns the exit status: 0 for
// an answer, 1 for an unknown channel or a failed download, 2 for a usage
// error (its message on standard error).
int Run(const std::vector<platform::CommandArgument>& arguments);

}  // namespace cli
