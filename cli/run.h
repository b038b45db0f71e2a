// One run of `sendora`: the arguments read, the core loaded, one command.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/process.h"

namespace cli {

// A run ends its downloads at the latest this long after its start: a
// transfer's own deadline (120 s) and a margin for the category pages after
// it, so that a site that trickles its pages cannot hold a run much longer
// than one transfer, however many channels it asks for.
inline constexpr uint64_t RunMilliseconds = 150000;

// Runs the command the arguments name and returns the exit status: 0 for
// an answer, 1 for an unknown channel or a failed download (or one that
// the run's bound of `runMilliseconds` left out), 2 for a usage error (its
// message on standard error).
int Run(const std::vector<platform::CommandArgument>& arguments, uint64_t runMilliseconds = RunMilliseconds);

}  // namespace cli
