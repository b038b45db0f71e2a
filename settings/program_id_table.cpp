#include "settings/program_id_table.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "settings/settings_store.h"
#include "core/log.h"
#include "text/text.h"

namespace settings {

// Danish letters as Windows-1252 escapes: the bytes are the same whatever
// the compiler's execution character set (clang has UTF-8 only).
const std::array<ProgramIdRow, 67> ProgramIdTable = {{
    {"TV2", "1"}, {"TV2ZULU", "2"}, {"TV2CHARLIE", "152"}, {"DR1", "3"}, {"DR2", "4"},
    {"TV3", "6"}, {"3+", "5"}, {"KANAL5", "7"}, {"TVDANMARK", "8"}, {"CANAL+DK", "9"},
    {"CANAL+FILM1", "10"}, {"CANAL+FILM2", "148"}, {"TV1000", "11"}, {"CINEMA", "12"},
    {"VIASATSPORT", "149"}, {"EUROSPORT", "13"}, {"KANALK\xD8" "BENHAVN", "109"}, {"DK4", "14"},
    {"TV2MIDT-VEST", "16"}, {"TV2SYD", "17"}, {"TV2BORNHOLM", "18"}, {"TV2FYN", "19"},
    {"TV2LORRY", "20"}, {"TV2NORD", "21"}, {"TV2\xD8STJYLLAND", "22"}, {"TV2\xD8ST", "23"},
    {"TVDK\xC5LBORG", "104"}, {"TVDK\xC5RHUS", "105"}, {"TVDKFYN", "106"}, {"\xC5LBORGKRISTNETV", "107"},
    {"TV1SVERIGE", "24"}, {"TV2SVERIGE", "25"}, {"TV3SVERIGE", "26"}, {"TV4SVERIGE", "27"},
    {"TV8", "137"}, {"ZTVSVERIGE", "30"}, {"VIASATSPORTSVERIGE", "96"}, {"NRK1", "31"},
    {"TV2NORGE", "33"}, {"TV3NORGE", "34"}, {"BBCPRIME", "37"}, {"BBCWORLD", "38"},
    {"CARTOONNETWORK", "39"}, {"CNN", "40"}, {"DISCOVERY", "41"}, {"ANIMALPLANET", "36"},
    {"MTV", "42"}, {"NATIONALGEOGRAPHIC", "43"}, {"NICKELODEON", "45"}, {"TRAVEL", "51"},
    {"VH-1", "52"}, {"HALLMARK", "98"}, {"PLAYBOY", "100"}, {"TCM", "101"}, {"3SAT", "54"},
    {"ARD", "55"}, {"ARTE", "56"}, {"DSFSPORT", "57"}, {"N3", "59"}, {"PRO7", "60"},
    {"RTL", "61"}, {"RTL2", "62"}, {"SAT1", "63"}, {"SUPERRTL", "64"}, {"VOX", "65"},
    {"ZDF", "66"}, {"TV5", "69"},
}};

std::string GetProgramID(const std::string& channelKey) {
    static const std::string key = ProgramIdKey;  // made once: every meter's lookup passes it
    std::string id = ReadRegistryText(RegistryRoot::CurrentUser, key, channelKey);
    return id.empty() ? "999" : id;
}

std::vector<StoredProgramId> StoredProgramIds() {
    // The registry lists values in an order of its own (Wine sorts them):
    // the built-in rows come first in the table's order, the others after
    // them as the store lists them. The built-in names are folded once, and
    // only the ranks are sorted, not the rows.
    static const std::unordered_map<std::string, size_t> builtIn = [] {
        std::unordered_map<std::string, size_t> names;
        for (size_t i = 0; i < ProgramIdTable.size(); ++i)
            names.emplace(text::RegistryCase(ProgramIdTable[i].channelKey), i);
        return names;
    }();
    std::vector<std::string> names = RegistryValueNames(RegistryRoot::CurrentUser, ProgramIdKey);
    std::vector<StoredProgramId> stored;
    stored.reserve(names.size());
    std::vector<std::pair<size_t, size_t>> ranked;  // rank, index in stored
    ranked.reserve(names.size());
    for (std::string& name : names) {
        std::string id = ReadRegistryText(RegistryRoot::CurrentUser, ProgramIdKey, name);
        if (id.empty()) continue;
        auto found = builtIn.find(text::RegistryCase(name));
        ranked.push_back({found == builtIn.end() ? ProgramIdTable.size() : found->second, stored.size()});
        stored.push_back({std::move(name), std::move(id)});
    }
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<StoredProgramId> rows;
    rows.reserve(stored.size());
    for (const auto& [rank, index] : ranked) rows.push_back(std::move(stored[index]));
    return rows;
}

int32_t ListingIdNumber(const std::string& listingId) {
    return text::RoundHalfEven(text::ReadLeadingNumber(listingId));
}

void WriteProgramIdTable() {
    // The whole table at once; and the row whose presence tells a load that
    // the table is written goes last, so that where the store takes one
    // value at a time (the registry) a run beside this one that finds it
    // finds every row.
    std::vector<NamedText> rows;
    rows.reserve(ProgramIdTable.size());
    for (const ProgramIdRow& row : ProgramIdTable)
        if (std::string_view(row.channelKey) != WrittenMark)
            rows.push_back({std::string(row.channelKey), std::string(row.listingId)});
    for (const ProgramIdRow& row : ProgramIdTable)
        if (std::string_view(row.channelKey) == WrittenMark)
            rows.push_back({std::string(row.channelKey), std::string(row.listingId)});
    WriteRegistryTexts(RegistryRoot::CurrentUser, ProgramIdKey, rows);
    if (core::LogLevel2AndAbove())
        core::WRITETOLOG(core::TimeStamp() + " Program ID'er gemt i registreringsdatabasen");
}

}  // namespace settings
