// "ToolTip": the rest of the cached listing day of one channel as a list.
#include "meters/tooltip.h"

#include "guide/guide_text_table.h"
#include "guide/downloads.h"
#include "meters/freshness.h"
#include "meters/guide_records.h"
#include "meters/meter_functions.h"
#include "meters/parameters.h"
#include "meters/program_id_lookup.h"
#include "settings/settings_store.h"
#include "text/text.h"

namespace meters {

std::string RestOfDayList(std::string_view guideText, std::string_view now) {
    std::string list;
    bool begun = false;
    std::string previousEnd;
    for (long record : RecordPositions(guideText)) {
        std::string start = ScanStart(guideText, record);
        std::string end = ScanEnd(guideText, record);
        // The tooltip has no same-day switch: within a record counts always.
        if (!begun) begun = IsOnNow(start, end, now, true) || IsInGapBefore(previousEnd, start, now);
        if (begun) {
            ShowFields show = CutShowFields(guideText, record);
            if (!list.empty()) list += "\r\n";
            list += show.start + " " + show.title + " (" + show.category + ")";
        }
        previousEnd = std::move(end);
    }
    return text::ReplaceEvery(list, "(N/A)", "");
}

namespace {

std::string EvaluateTooltip(InstanceEntry& entry, const std::string& kanal, const platform::LocalTime& now,
                            guide::CallWait& wait) {
    std::string channelKey = ChannelKey(kanal);
    if (!PrepareChannelGuide(entry, channelKey, wait)) return settings::GetSetting("ErrorGetProgramID");
    return RestOfDayList(guide::GuideTextAt(entry.ProgramId), ClockText(now));
}

}  // namespace

const std::string& Tooltip(int32_t instanceNumber, std::string_view kanal) {
    // A download that has ended between calls is finished by whichever
    // meter call comes next.
    guide::CallWait wait;
    guide::FinishArrivedDownloads(wait);
    InstanceEntry& entry = InstanceAt(instanceNumber);
    if (IsRecent(entry, TooltipFreshSeconds) && kanal == entry.LastKanal && SeesLatestGuide(entry))
        return entry.LastResult;

    platform::LocalTime now = RecordEvaluation(entry, kanal, KanalChange::ResetsProgramId);
    entry.LastResult = EvaluateTooltip(entry, entry.LastKanal, now, wait);
    NoteGuideSeen(entry);
    return entry.LastResult;
}

}  // namespace meters
