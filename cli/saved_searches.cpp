#include "cli/saved_searches.h"

#include <algorithm>

#include "settings/settings_store.h"
#include "text/text.h"

namespace cli {
namespace {

constexpr std::string_view NamePrefix = "Remind";

// The bytes a piece keeps as they are: letters, digits and the other
// printable ones that mean nothing to the settings file or to the value's
// own separators. A blank is encoded too, as the file trims values.
bool KeptAsItIs(unsigned char c) {
    if (c <= 0x20 || (c >= 0x7F && c <= 0x9F)) return false;
    return std::string_view("%;,=[]\"'#\\").find(static_cast<char>(c)) == std::string_view::npos;
}

std::string Encoded(std::string_view piece) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (char c : piece) {
        unsigned char byte = static_cast<unsigned char>(c);
        if (KeptAsItIs(byte)) {
            out += c;
        } else {
            out += '%';
            out += hex[byte >> 4];
            out += hex[byte & 15];
        }
    }
    return out;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<std::string> Decoded(std::string_view piece) {
    std::string out;
    for (size_t at = 0; at < piece.size(); ++at) {
        if (piece[at] != '%') {
            if (!KeptAsItIs(static_cast<unsigned char>(piece[at]))) return std::nullopt;
            out += piece[at];
            continue;
        }
        if (at + 2 >= piece.size()) return std::nullopt;
        int high = HexDigit(piece[at + 1]), low = HexDigit(piece[at + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        out += static_cast<char>(high * 16 + low);
        at += 2;
    }
    return out;
}

std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    for (;;) {
        size_t at = text.find(separator);
        pieces.push_back(text.substr(0, at));
        if (at == std::string_view::npos) return pieces;
        text.remove_prefix(at + 1);
    }
}

// The number of a setting's name "Remind<N>" in any letter case, or 0.
int NumberOfName(const std::string& name) {
    if (name.size() <= NamePrefix.size() ||
        text::RegistryCase(name.substr(0, NamePrefix.size())) != text::RegistryCase(NamePrefix))
        return 0;
    std::string digits = name.substr(NamePrefix.size());
    if (digits.size() > 2 || digits[0] == '0') return 0;
    int number = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return 0;
        number = number * 10 + (c - '0');
    }
    return number <= MostSavedSearches ? number : 0;
}

std::string Stored(int number) {
    return settings::ReadRegistryText(settings::RegistryRoot::CurrentUser, settings::SettingsKey,
                                      SavedSearchName(number));
}

bool Store(int number, const std::string& value) {
    settings::WriteRegistryText(settings::RegistryRoot::CurrentUser, settings::SettingsKey,
                                SavedSearchName(number), value);
    return Stored(number) == value;
}

}  // namespace

std::string SavedSearchName(int number) { return std::string(NamePrefix) + std::to_string(number); }

std::string EncodedSearch(const SavedSearch& search) {
    std::string channels;
    for (const std::string& channel : search.channels)
        channels += (channels.empty() ? "" : ",") + Encoded(channel);
    return std::to_string(search.minutesBefore) + ";" + channels + ";" + Encoded(search.text);
}

std::optional<SavedSearch> DecodedSearch(std::string_view value) {
    std::vector<std::string_view> pieces = Split(value, ';');
    if (pieces.size() != 3 || pieces[0].empty() || pieces[0].size() > 4) return std::nullopt;
    SavedSearch search;
    search.minutesBefore = 0;
    for (char c : pieces[0]) {
        if (c < '0' || c > '9') return std::nullopt;
        search.minutesBefore = search.minutesBefore * 10 + (c - '0');
    }
    if (search.minutesBefore < 1 || search.minutesBefore > MostMinutesBefore) return std::nullopt;
    if (!pieces[1].empty()) {
        for (std::string_view piece : Split(pieces[1], ',')) {
            std::optional<std::string> channel = Decoded(piece);
            if (!channel || channel->empty()) return std::nullopt;
            search.channels.push_back(*channel);
        }
    }
    std::optional<std::string> text = Decoded(pieces[2]);
    if (!text || text->empty()) return std::nullopt;
    search.text = *text;
    return search;
}

std::vector<SavedSearch> SavedSearches() {
    std::vector<SavedSearch> searches;
    for (const std::string& name :
         settings::RegistryValueNames(settings::RegistryRoot::CurrentUser, settings::SettingsKey)) {
        int number = NumberOfName(name);
        if (number == 0) continue;
        std::optional<SavedSearch> search = DecodedSearch(Stored(number));
        if (!search) continue;
        search->number = number;
        searches.push_back(*search);
    }
    std::sort(searches.begin(), searches.end(),
              [](const SavedSearch& a, const SavedSearch& b) { return a.number < b.number; });
    // A name the store spells twice in two cases is one setting.
    searches.erase(
        std::unique(searches.begin(), searches.end(),
                    [](const SavedSearch& a, const SavedSearch& b) { return a.number == b.number; }),
        searches.end());
    return searches;
}

int SaveSearch(const SavedSearch& search) {
    std::string value = EncodedSearch(search);
    if (value.size() > settings::MaxWrittenLength) return 0;
    for (int number = 1; number <= MostSavedSearches; ++number) {
        if (!Stored(number).empty()) continue;
        return Store(number, value) ? number : 0;
    }
    return 0;
}

bool RemoveSearch(int number) {
    if (number < 1 || number > MostSavedSearches || Stored(number).empty()) return false;
    return Store(number, "");
}

}  // namespace cli
