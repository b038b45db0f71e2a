#include "meters/freshness.h"

#include "guide/guide_text_table.h"

namespace meters {

int32_t SecondsSinceMidnight(const platform::LocalTime& time) {
    int32_t milliseconds = time.hour * 3600000 + time.minute * 60000 + time.second * 1000 + time.millisecond;
    // Rounded half to even in whole numbers: what RoundHalfEven gives for
    // milliseconds / 1000.0, without the floating point on the fresh path.
    int32_t seconds = milliseconds / 1000;
    int32_t rest = milliseconds % 1000;
    if (rest < 0) rest += 1000, --seconds;
    if (rest > 500 || (rest == 500 && seconds % 2 != 0)) ++seconds;
    return seconds;
}

bool IsRecent(const InstanceEntry& entry, int32_t limitSeconds) {
    int32_t now = SecondsSinceMidnight(platform::Now());
    return entry.Evaluated && entry.LastTime <= now && now - entry.LastTime < limitSeconds;
}

bool SeesLatestGuide(const InstanceEntry& entry) {
    return entry.SeenReloads == guide::GuideReloads(entry.ProgramId) &&
           (entry.AwaitedChannel.empty() || guide::DownloadUnderWay(entry.AwaitedChannel));
}

void NoteGuideSeen(InstanceEntry& entry, const std::string& channelKey) {
    entry.SeenReloads = guide::GuideReloads(entry.ProgramId);
    if (guide::DownloadUnderWay(channelKey))
        entry.AwaitedChannel = channelKey;
    else
        entry.AwaitedChannel.clear();
}

void BeginTry(InstanceEntry& entry, bool sameMinute, guide::CallWait& wait) {
    if (!sameMinute) entry.TriedDownloads = 0;
    wait.CountTriesIn(entry.TriedDownloads);
}

platform::LocalTime RecordEvaluation(InstanceEntry& entry, std::string_view kanal, KanalChange kanalChange) {
    platform::LocalTime now = platform::Now();
    entry.LastTime = SecondsSinceMidnight(now);
    entry.Evaluated = true;
    if (kanalChange == KanalChange::ResetsProgramId && kanal != entry.LastKanal) entry.ProgramId = 0;
    entry.LastKanal = kanal;
    return now;
}

}  // namespace meters
