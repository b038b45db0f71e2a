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

// `nummer` and `visning` are read before anything can wait: the texts they
// view are the caller's for the whole call, but are taken first all the same.
std::string EvaluateOverview(InstanceEntry& entry, const std::string& kanal, const std::string& channelKey,
                             std::string_view nummer, std::string_view visning, const platform::LocalTime& now,
                             guide::CallWait& wait) {
    int32_t n = ShowNumber(nummer);
    std::string showTemplate = visning.empty() ? settings::GetSetting("DefaultString") : std::string(visning);

    if (!PrepareChannelGuide(entry, channelKey, wait)) return settings::GetSetting("ErrorGetProgramID");

    LookupResult lookup = LookUpShow(entry.ProgramId, channelKey, n, showTemplate, now, wait);
    // "%l" and the channel's page, which the template's "%link" shows too.
    const std::string linkSuffix = ChannelPageAddress(entry.ProgramId, "%l");
    const std::string_view pageAddress = std::string_view(linkSuffix).substr(2);
    if (lookup.found)
        return RenderFoundShow(std::move(showTemplate), lookup.show, lookup.figures, kanal, pageAddress,
                               linkSuffix);
    if (text::Find(showTemplate, "%program", 1) == 0)
        return RenderNoShow(showTemplate, kanal, pageAddress, linkSuffix);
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
    const std::string channelKey = ChannelKey(kanalText);
    entry.LastResult = EvaluateOverview(entry, kanalText, channelKey, nummer, visning, now, wait);
    NoteGuideSeen(entry, channelKey);
    return entry.LastResult;
}

}  // namespace meters
