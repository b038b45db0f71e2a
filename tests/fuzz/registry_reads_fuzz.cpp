// Any bytes in the registry's values of the settings and of the program-ID
// rows, read by the settings store and the program-ID table alone, the
// stage that every meter call and download begins with. Byte 0 gives the
// number of values set (its low five bits) and whether the rows are listed
// as the command's channel list does (bit 7); each value is a selector byte
// (below 128 a setting, from 128 a row of the program-ID table, 255 a row
// of a channel named by the next text) and its text, as in
// registry_values_fuzz, which goes on to the meter calls. Each setting set
// reads as set, or as its default (written back) when empty; each channel's
// listing id reads as the store holds it, or "999", and its number is what
// the link shows; the rows listed are those with an id, built-in ones
// first in the table's order, each channel given an id among them.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "meters/render.h"
#include "settings/category_table.h"
#include "settings/program_id_table.h"
#include "settings/settings_store.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/fuzz/fuzz_setup.h"
#include "text/text.h"

namespace {

using fuzz::Require;

// The rank of a channel among the built-in rows, the table's size for
// any other, whatever its letter case: the built-in names folded once.
size_t BuiltInRank(const std::string& channel) {
    static const std::map<std::string, size_t> folded = [] {
        std::map<std::string, size_t> names;
        for (size_t i = 0; i < settings::ProgramIdTable.size(); ++i)
            names.emplace(text::RegistryCase(settings::ProgramIdTable[i].channelKey), i);
        return names;
    }();
    auto found = folded.find(text::RegistryCase(channel));
    return found == folded.end() ? settings::ProgramIdTable.size() : found->second;
}

std::string Stored(const char* key, const std::string& name) {
    return settings::ReadRegistryText(settings::RegistryRoot::CurrentUser, key, name);
}

// Only the registry is touched: it alone is put back, when an input begins
// and when it ends, with the plug-in loaded once before the first.
class RegistryInput {
public:
    RegistryInput() {
        static bool loaded = false;
        if (!loaded) fuzz::ResetPlugin({}, {});
        loaded = true;
        fake::RollBackRegistry();
    }
    ~RegistryInput() { fake::RollBackRegistry(); }
    RegistryInput(const RegistryInput&) = delete;
    RegistryInput& operator=(const RegistryInput&) = delete;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::vector<std::string> settingNames = fuzz::EverySettingName();
    RegistryInput registry;
    fuzz::Input input(data, size);
    // What each input sets, by the name it used: the last text set wins.
    std::map<std::string, std::string> settingsSet;
    std::vector<std::string> channels;
    uint8_t first = input.Byte();
    size_t values = first % 32;
    for (size_t i = 0; i < values; ++i) {
        uint8_t selector = input.Byte();
        if (selector < 128) {
            const std::string& name = settingNames[selector % settingNames.size()];
            std::string text = input.Text();
            fake::RegistrySet(settings::SettingsKey, name, text);
            settingsSet[name] = text;
        } else {
            std::string channel = selector == 255
                                      ? input.Text()
                                      : std::string(settings::ProgramIdTable[selector % settings::ProgramIdTable.size()]
                                                        .channelKey);
            fake::RegistrySet(settings::ProgramIdKey, channel, input.Text());
            channels.push_back(channel);
        }
    }

    for (const auto& [name, set] : settingsSet) {
        std::string expected = set.empty() ? settings::DefaultOf(name) : set;
        Require(settings::GetSetting(name) == expected);
        Require(Stored(settings::SettingsKey, name) == expected);  // a default is written back
    }

    for (const std::string& channel : channels) {
        std::string stored = Stored(settings::ProgramIdKey, channel);
        std::string id = settings::GetProgramID(channel);
        Require(id == (stored.empty() ? "999" : stored));
        // The channel's link names the id's number as a decimal.
        int32_t number = settings::ListingIdNumber(id);
        std::string link = meters::ChannelPageAddress(number);
        std::string digits = "KanalID=" + std::to_string(number);
        Require(link.size() > digits.size() && link.compare(link.size() - digits.size(), digits.size(), digits) == 0);
    }

    if (!(first & 0x80)) return 0;
    // The rows listed: each with an id, the built-in ones first in the
    // table's order, and every channel this input gave an id among them
    // with that id.
    std::vector<settings::StoredProgramId> rows = settings::StoredProgramIds();
    // The load wrote every built-in row in the table's spelling, which is
    // its folded one, and an input only changes values: a built-in row is
    // found by its exact name, walking the table on.
    std::vector<std::string> folded;
    size_t next = 0;
    bool pastBuiltIn = false;
    for (const settings::StoredProgramId& row : rows) {
        Require(!row.listingId.empty());
        size_t at = next;
        while (at < settings::ProgramIdTable.size() && settings::ProgramIdTable[at].channelKey != row.channelKey) ++at;
        if (at < settings::ProgramIdTable.size()) {
            Require(!pastBuiltIn);
            next = at + 1;
            folded.push_back(row.channelKey);
        } else {
            Require(BuiltInRank(row.channelKey) == settings::ProgramIdTable.size());
            pastBuiltIn = true;
            folded.push_back(text::RegistryCase(row.channelKey));
        }
    }
    for (const std::string& channel : channels) {
        std::string id = Stored(settings::ProgramIdKey, channel);
        std::string name = text::RegistryCase(channel);
        size_t found = 0;
        for (size_t i = 0; i < folded.size(); ++i)
            if (folded[i] == name) {
                ++found;
                Require(rows[i].listingId == id);
            }
        Require(found == (id.empty() ? 0 : 1));
    }
    return 0;
}
