#include "xmltv/channel_id.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <set>

#include "text/text.h"

namespace xmltv {
namespace {

// The ASCII spelling of the Windows-1252 letters 0x80..0xFF; empty for the
// bytes that are no letter. Written with byte values so that no build's
// execution character set can change them.
std::string_view FoldedLetter(unsigned char c) {
    switch (c) {
        case 0x83:
            return "f";
        case 0x8A:
        case 0x9A:
            return "s";
        case 0x8C:
        case 0x9C:
            return "oe";
        case 0x8E:
        case 0x9E:
            return "z";
        case 0x9F:
        case 0xDD:
        case 0xFD:
        case 0xFF:
            return "y";
        case 0xC5:
        case 0xE5:
            return "aa";
        case 0xC6:
        case 0xE6:
            return "ae";
        case 0xD8:
        case 0xF8:
            return "oe";
        case 0xC7:
        case 0xE7:
            return "c";
        case 0xD0:
        case 0xF0:
            return "d";
        case 0xD1:
        case 0xF1:
            return "n";
        case 0xDE:
        case 0xFE:
            return "th";
        case 0xDF:
            return "ss";
        default:
            break;
    }
    if ((c >= 0xC0 && c <= 0xC4) || (c >= 0xE0 && c <= 0xE4)) return "a";
    if ((c >= 0xC8 && c <= 0xCB) || (c >= 0xE8 && c <= 0xEB)) return "e";
    if ((c >= 0xCC && c <= 0xCF) || (c >= 0xEC && c <= 0xEF)) return "i";
    if ((c >= 0xD2 && c <= 0xD6) || (c >= 0xF2 && c <= 0xF6)) return "o";
    if ((c >= 0xD9 && c <= 0xDC) || (c >= 0xF9 && c <= 0xFC)) return "u";
    return {};
}

// True when the key is its own label up to letter case: nothing was
// dropped or spelled out.
bool SpellsItsLabel(std::string_view key, std::string_view label) {
    if (key.size() != label.size()) return false;
    for (size_t i = 0; i < key.size(); ++i) {
        char c = key[i] >= 'A' && key[i] <= 'Z' ? static_cast<char>(key[i] - 'A' + 'a') : key[i];
        if (c != label[i]) return false;
    }
    return true;
}

}  // namespace

std::string FoldToLabel(std::string_view channelKey) {
    std::string label;
    for (unsigned char c : channelKey) {
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')
            label += static_cast<char>(c);
        else if (c >= 'A' && c <= 'Z')
            label += static_cast<char>(c - 'A' + 'a');
        else if (c == '+')
            label += "plus";
        else if (c >= 0x80)
            label += FoldedLetter(c);
    }
    size_t first = label.find_first_not_of('-');
    if (first == std::string::npos) return {};
    return label.substr(first, label.find_last_not_of('-') - first + 1);
}

std::vector<std::string> ChannelIds(const std::vector<ChannelName>& channels) {
    std::vector<std::string> labels;
    for (const ChannelName& channel : channels) {
        std::string label = FoldToLabel(channel.channelKey);
        if (label.empty()) label = "kanal" + FoldToLabel(channel.listingId);
        labels.push_back(label);
    }

    // Channels in the order that settles who keeps a shared label.
    std::vector<size_t> order(channels.size());
    std::iota(order.begin(), order.end(), size_t{0});
    auto precedes = [&](size_t a, size_t b) {
        if (labels[a] != labels[b]) return labels[a] < labels[b];
        bool aExact = SpellsItsLabel(channels[a].channelKey, labels[a]);
        bool bExact = SpellsItsLabel(channels[b].channelKey, labels[b]);
        if (aExact != bExact) return aExact;
        if (int byKey = text::Compare(channels[a].channelKey, channels[b].channelKey)) return byKey < 0;
        if (int byId = text::Compare(channels[a].listingId, channels[b].listingId)) return byId < 0;
        return a < b;
    };
    std::sort(order.begin(), order.end(), precedes);

    std::vector<std::string> ids(channels.size());
    std::set<std::string> taken(labels.begin(), labels.end());
    std::map<std::string, int> nextSuffix;
    for (size_t n = 0; n < order.size(); ++n) {
        size_t i = order[n];
        if (n == 0 || labels[order[n - 1]] != labels[i]) {
            ids[i] = labels[i];
            continue;
        }
        int& suffix = nextSuffix.try_emplace(labels[i], 2).first->second;
        std::string id;
        do id = labels[i] + "-" + std::to_string(suffix++);
        while (taken.count(id) != 0);
        taken.insert(id);
        ids[i] = id;
    }
    for (std::string& id : ids) id += ".dk";
    return ids;
}

}  // namespace xmltv
