#include "meters/program_id_lookup.h"

#include "guide/cache_refresh.h"
#include "guide/guide_text_table.h"
#include "settings/program_id_table.h"
#include "core/log.h"

namespace meters {

bool PrepareChannelGuide(InstanceEntry& entry, const std::string& channelKey) {
    if (entry.ProgramId == 0) {
        entry.ProgramId = settings::ListingIdNumber(settings::GetProgramID(channelKey));
        if (core::LogLevel2AndAbove())
            core::WRITETOLOG(core::TimeStamp() + " Program ID for " + channelKey + " gemt i hukommelsen.");
    }
    if (entry.ProgramId == UnknownProgramId) return false;
    if (guide::GuideTextAt(entry.ProgramId).empty()) guide::CACHETVGUIDE(channelKey);
    return true;
}

}  // namespace meters
