#include "meters/program_id_lookup.h"

#include "settings/program_id_table.h"
#include "shell/log.h"

namespace meters {

void LookUpProgramIdOnce(InstanceEntry& entry, const std::string& channelKey) {
    if (entry.ProgramId != 0) return;
    entry.ProgramId = settings::ListingIdNumber(settings::GetProgramID(channelKey));
    if (shell::LogLevel2AndAbove())
        shell::WRITETOLOG(shell::TimeStamp() + " Program ID for " + channelKey + " gemt i hukommelsen.");
}

}  // namespace meters
