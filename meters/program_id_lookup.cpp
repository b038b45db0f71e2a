#include "meters/program_id_lookup.h"

#include "core/log.h"
#include "guide/guide_text_table.h"
#include "settings/program_id_table.h"

namespace meters {

bool PrepareChannelGuide(InstanceEntry& entry, const std::string& channelKey, guide::CallWait& wait) {
    if (entry.ProgramId == 0) {
        entry.ProgramId = settings::ListingIdNumber(settings::GetProgramID(channelKey));
        if (core::LogLevel2AndAbove())
            core::WriteLogEntry(core::TimeStamp() + " Program ID for " + channelKey + " gemt i hukommelsen.");
    }
    if (entry.ProgramId == UnknownProgramId) return false;
    if (guide::GuideTextAt(entry.ProgramId).empty()) guide::LoadChannelGuide(channelKey, wait);
    return true;
}

}  // namespace meters
