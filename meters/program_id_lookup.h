// The program id of a meter entry, looked up once per entry.
#pragma once

#include <string>

#include "meters/instance_cache.h"

namespace meters {

// The program id that marks a channel the ProgramIdTable does not hold.
inline constexpr int32_t UnknownProgramId = 999;

// When the entry's ProgramId is 0, looks the channel key up in the
// ProgramIdTable, stores the number found (999 for an unknown channel) and
// logs it at log level 2 and above; otherwise does nothing.
void LookUpProgramIdOnce(InstanceEntry& entry, const std::string& channelKey);

}  // namespace meters
