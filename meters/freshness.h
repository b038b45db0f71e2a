// The freshness rule shared by the three meter functions, and the recording
// of a stale evaluation in the instance entry.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "guide/downloads.h"
#include "meters/instance_cache.h"
#include "platform/clock.h"

namespace meters {

// How long an answer stays fresh, in seconds.
inline constexpr int32_t OverviewFreshSeconds = 60;  // "Program Oversigt"
inline constexpr int32_t TooltipFreshSeconds = 60;   // "ToolTip"
inline constexpr int32_t IconFreshSeconds = 3600;    // "Ikon"

// The time of day of `time` in whole seconds since local midnight, the
// milliseconds rounded half to even (0 to 86400).
int32_t SecondsSinceMidnight(const platform::LocalTime& time);

// One clock read: true while the entry's last evaluation is less than
// `limitSeconds` old and not later than now (so the first call after
// midnight, or after the clock was set back, is not recent). An entry that
// was never evaluated is never recent. The caller
// compares the parameters itself.
bool IsRecent(const InstanceEntry& entry, int32_t limitSeconds);

// True while the entry's answer was computed from its channel's guide text
// as it is now: no download has reloaded it since, and the download that
// was under way then, if any, still is.
bool SeesLatestGuide(const InstanceEntry& entry);
// Notes the guide text the entry's answer was computed from, and whether
// the channel's download was under way.
void NoteGuideSeen(InstanceEntry& entry, const std::string& channelKey);

// Begins an evaluation's try: a new one unless the entry is only answering
// anew inside its minute (`sameMinute`), and the call counts its downloads
// in it.
void BeginTry(InstanceEntry& entry, bool sameMinute, guide::CallWait& wait);

// Whether a changed Kanal makes the entry look its channel up again.
enum class KanalChange { ResetsProgramId, KeepsProgramId };

// Records a stale evaluation: reads the clock again into LastTime, sets
// ProgramId to 0 when asked and Kanal differs from LastKanal, then stores
// Kanal as received. Returns the clock reading, the time the evaluation
// stands for. The caller stores its other compared parameters.
platform::LocalTime RecordEvaluation(InstanceEntry& entry, std::string_view kanal, KanalChange kanalChange);

}  // namespace meters
