// The channel of a "Program Oversigt" or "ToolTip" entry: its program id,
// looked up once per entry, and its guide text in memory.
#pragma once

#include <string>

#include "guide/downloads.h"
#include "meters/instance_cache.h"

namespace meters {

// The program id that marks a channel the ProgramIdTable does not hold.
inline constexpr int32_t UnknownProgramId = 999;

// When the entry's ProgramId is 0, looks the channel key up in the
// ProgramIdTable, stores the number found (999 for an unknown channel) and
// logs it at log level 2 and above. False for an unknown channel; otherwise
// loads the channel's guide when its element is empty (downloading it when
// its file is missing, within the call's wait) and returns true.
bool PrepareChannelGuide(InstanceEntry& entry, const std::string& channelKey, guide::CallWait& wait);

}  // namespace meters
