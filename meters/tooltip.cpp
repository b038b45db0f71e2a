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
    std::string_view previousEnd;
    for (long record : RecordPositions(guideText)) {
        std::string_view start = ScanStart(guideText, record);
        std::string_view end = ScanEnd(guideText, record);
        // The tooltip has no same-day switch: within a record counts always.
        if (!begun) begun = IsOnNow(start, end, now, true) || IsInGapBefore(previousEnd, start, now);
        if (begun) {
            ShowFieldViews show = CutShowFieldViews(guideText, record);
            // Every "==" begins a record, and the fields of records that
            // overlap share their bytes: a damaged text (a program id full
            // of "==" in every link) would list its bytes over and over,
            // quadratically. The list stops at the last entry that fits.
            size_t entry = (list.empty() ? 0 : 2) + show.start.size() + 1 + show.title.size() + 2 +
                           show.category.size() + 1;
            if (list.size() + entry > MaxTooltipLength) break;
            if (!list.empty()) list += "\r\n";
            list.append(show.start).append(" ").append(show.title).append(" (");
            list.append(show.category).append(")");
        }
        previousEnd = end;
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
    bool sameMinute = IsRecent(entry, TooltipFreshSeconds) && kanal == entry.LastKanal;
    if (sameMinute && SeesLatestGuide(entry)) return entry.LastResult;

    BeginTry(entry, sameMinute, wait);
    platform::LocalTime now = RecordEvaluation(entry, kanal, KanalChange::ResetsProgramId);
    std::string kanalText(kanal);
    entry.LastResult = EvaluateTooltip(entry, kanalText, now, wait);
    NoteGuideSeen(entry, ChannelKey(kanalText));
    return entry.LastResult;
}

}  // namespace meters
