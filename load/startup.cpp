#include "load/startup.h"

#include "core/log.h"
#include "core/paths.h"
#include "guide/downloads.h"
#include "guide/guide_text_table.h"
#include "meters/instance_cache.h"
#include "meters/record_index.h"
#include "settings/program_id_table.h"
#include "settings/settings_store.h"

namespace load {

int SENDORASTARTUP() {
    core::CACHEPATHS();
    core::SetLoadedLogLevel(settings::GetSetting("Log"));
    // A present "TV2CHARLIE" row protects every row, hand-edited ones included.
    if (settings::ReadRegistryText(settings::RegistryRoot::CurrentUser, settings::ProgramIdKey,
                                   std::string(settings::WrittenMark))
            .empty())
        settings::WriteProgramIdTable();
    return 0;
}

void RunLoadSequence(LoadEntry loadEntry) {
    guide::AbortDownloads();
    meters::CreateInstanceTable();
    guide::CreateGuideTextTable();
    meters::CreateRecordIndexTable();
    SENDORASTARTUP();
    if (loadEntry == LoadEntry::Written && core::LogLevel1AndAbove())
        core::WRITETOLOG("\"\r\n\"" + core::TimeStamp() + " Sendora.dll loadet af Samurize");
}

}  // namespace load
