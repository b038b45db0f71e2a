// "Ikon": the path of a channel's logo picture and the link to its page.
#include "core/paths.h"
#include "guide/downloads.h"
#include "guide/listings_host.h"
#include "meters/freshness.h"
#include "meters/meter_functions.h"
#include "meters/parameters.h"
#include "platform/folders.h"
#include "settings/program_id_table.h"
#include "settings/settings_store.h"

namespace meters {
namespace {

std::string EvaluateIcon(const std::string& kanal, const std::string& form) {
    // Unlike the channel key, an empty name stays empty here.
    std::string channelName = NormalisedName(kanal);
    std::string shape = NormalisedName(form);
    // Looked up at every evaluation: "Ikon" keeps no program id.
    std::string listingId = settings::GetProgramID(channelName);
    if (listingId == "999") return settings::GetSetting("ErrorGetProgramID");
    const char* folder = shape == "RUND" ? "Round" : shape == "FIRKANT" ? "Square" : nullptr;
    if (folder == nullptr) return "I form skal du skrive \"RUND\" eller \"FIRKANT\"";
    return platform::SubFolder(core::Paths().IconFolder, folder) + channelName + ".png" + "%l" +
           IconPageAddress(listingId);
}

}  // namespace

std::string IconPageAddress(std::string_view listingId) {
    return "http://" + std::string(guide::ListingsHost()) +
           "/tv/?Periode=2&KanalID=" + std::string(listingId);
}

const std::string& ChannelIcon(int32_t instanceNumber, std::string_view kanal, std::string_view form) {
    // A download that has ended between calls is finished by whichever
    // meter call comes next.
    guide::CallWait wait;
    guide::FinishArrivedDownloads(wait);
    InstanceEntry& entry = InstanceAt(instanceNumber);
    if (IsRecent(entry, IconFreshSeconds) && kanal == entry.LastKanal && form == entry.LastForm)
        return entry.LastResult;

    RecordEvaluation(entry, kanal, KanalChange::KeepsProgramId);
    entry.LastForm = form;
    entry.LastResult = EvaluateIcon(entry.LastKanal, entry.LastForm);
    return entry.LastResult;
}

}  // namespace meters
