// "Program Oversigt": one show of one channel, filled into the meter's
// template and followed by the link to the channel's page.
#include "guide/downloads.h"
#include "meters/freshness.h"
#include "meters/meter_functions.h"
#include "meters/parameters.h"
#include "meters/program_id_lookup.h"
#include "meters/render.h"
#include "meters/show_lookup.h"
#include "settings/settings_store.h"
#include "text/text.h"

namespace meters {
namespace {

std::string EvaluateOverview(InstanceEntry& entry, const std::string& kanal, const std::string& nummer,
                             const std::string& visning, const platform::LocalTime& now, guide::CallWait& wait) {
    std::string channelKey = ChannelKey(kanal);
    int32_t n = ShowNumber(nummer);
    std::string showTemplate = visning.empty() ? settings::GetSetting("DefaultString") : visning;

    if (!PrepareChannelGuide(entry, channelKey, wait)) return settings::GetSetting("ErrorGetProgramID");

    LookupResult lookup = LookUpShow(entry.ProgramId, channelKey, n, showTemplate, now, wait);
    std::string pageAddress = ChannelPageAddress(entry.ProgramId);
    std::string linkSuffix = "%l" + pageAddress;
    if (lookup.found)
        return RenderFoundShow(std::move(showTemplate), lookup.show, lookup.figures, kanal, pageAddress) +
               linkSuffix;
    if (text::Find(showTemplate, "%program", 1) == 0)
        return RenderNoShow(showTemplate, kanal, pageAddress) + linkSuffix;
    // "NULL" as the no-show text asks for an empty meter, link included.
    std::string noShow = settings::GetSetting(n == 0 ? "NoCurrentShow" : "NoNextShow");
    return noShow == "NULL" ? std::string() : noShow + linkSuffix;
}

}  // namespace

const std::string& ProgramOverview(int32_t instanceNumber, std::string_view kanal, std::string_view nummer,
                                   std::string_view visning) {
    // A download that has ended between calls is finished by whichever
    // meter call comes next.
    guide::CallWait wait;
    guide::FinishArrivedDownloads(wait);
    InstanceEntry& entry = InstanceAt(instanceNumber);
    bool sameMinute = IsRecent(entry, OverviewFreshSeconds) && kanal == entry.LastKanal &&
                      nummer == entry.LastNummer && visning == entry.LastVisning;
    if (sameMinute && SeesLatestGuide(entry)) return entry.LastResult;

    BeginTry(entry, sameMinute, wait);
    platform::LocalTime now = RecordEvaluation(entry, kanal, KanalChange::ResetsProgramId);
    entry.LastNummer = nummer;
    entry.LastVisning = visning;
    // The evaluation works on its own copies: a call of the same instance
    // that comes in from a wait (the host's messages) may store others.
    std::string kanalText(kanal);
    entry.LastResult = EvaluateOverview(entry, kanalText, std::string(nummer), std::string(visning), now, wait);
    NoteGuideSeen(entry, ChannelKey(kanalText));
    return entry.LastResult;
}

}  // namespace meters
