#include "meters/render.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <utility>

#include "core/paths.h"
#include "guide/listings_host.h"
#include "settings/settings_store.h"
#include "text/byte_search.h"
#include "text/text.h"

namespace meters {
namespace {

using Placeholder = std::pair<std::string_view, std::string_view>;

// True when `name` stands at 0-based `at` of `text`; every name begins
// with "%", which the caller has found there.
bool NameAt(std::string_view text, size_t at, std::string_view name) {
    if (text.size() - at < name.size()) return false;
    for (size_t i = 1; i < name.size(); ++i)
        if (text[at + i] != name[i]) return false;
    return true;
}

// The "%" signs of a text, where every name begins: a template holds a few,
// so each name is compared only there. A text with more than the array
// holds is searched sign by sign instead.
struct PercentSigns {
    std::array<size_t, 64> at;
    size_t count = 0;
    bool all = true;  // false when the text holds more than `at` takes

    explicit PercentSigns(std::string_view text) { Find(text); }

    void Find(std::string_view text) {
        count = 0;
        all = true;
        for (size_t p = text::NextByte(text.data(), text.size(), 0, '%'); p < text.size();
             p = text::NextByte(text.data(), text.size(), p + 1, '%')) {
            if (count == at.size()) {
                all = false;
                return;
            }
            at[count++] = p;
        }
    }
};

// Calls `found` for each occurrence of `name` from the left without
// overlap, as ReplaceEvery replaces them.
template <typename Found>
void ForEachName(std::string_view text, const PercentSigns& signs, std::string_view name, Found found) {
    if (signs.all) {
        size_t free = 0;  // where an occurrence may begin: past the one before
        for (size_t i = 0; i < signs.count; ++i) {
            size_t at = signs.at[i];
            if (at >= free && NameAt(text, at, name)) {
                found(at);
                free = at + name.size();
            }
        }
        return;
    }
    for (size_t at = text::NextByte(text.data(), text.size(), 0, '%'); at < text.size();) {
        if (NameAt(text, at, name)) {
            found(at);
            at = text::NextByte(text.data(), text.size(), at + name.size(), '%');
        } else {
            at = text::NextByte(text.data(), text.size(), at + 1, '%');
        }
    }
}

// Each replacement works on the text the previous ones left, so field texts
// that hold placeholder names multiply: a page whose start times hold
// "%program" many times and whose titles hold "%station" many times would
// grow the answer past the memory of the host. A replacement that would make
// the answer longer than any meter can show is left out; the others are made.
// Two buffers take turns, so a template costs no allocation per name.
// ReplaceInOrder in one pass over the template, when that gives the same
// text; false when it might not. With no "%" in the value of any name the
// template holds (the others are never written), every "%" of a
// text along the way is one of the template's; a name found at one of them
// reads the template's own bytes unless it runs on into the next sign, which
// a name (holding one "%", its first byte) never matches in the template
// itself. So while no template bytes from a sign to the next begin a name,
// the names are the template's, found once at each sign by the byte after
// its "%", and taken in order: each sign goes to the first name in the list
// that stands there, unless the bound leaves that name out.
bool ReplaceInOnePass(std::string_view text, std::span<const Placeholder> placeholders,
                      std::string_view suffix, std::string& out) {
    if (placeholders.size() > 16) return false;
    PercentSigns signs(text);
    if (!signs.all) return false;
    // The names by the byte after their "%".
    std::array<uint16_t, 256> bySecond{};
    for (size_t j = 0; j < placeholders.size(); ++j)
        bySecond[static_cast<unsigned char>(placeholders[j].first[1])] |= static_cast<uint16_t>(1u << j);
    // The signs each name stands at, within the template's bytes.
    std::array<uint64_t, 16> signsOf{};
    for (size_t i = 0; i < signs.count; ++i) {
        const size_t at = signs.at[i];
        const size_t next = i + 1 < signs.count ? signs.at[i + 1] : text.size();
        if (at + 1 >= text.size()) continue;
        for (uint16_t candidates = bySecond[static_cast<unsigned char>(text[at + 1])]; candidates != 0;
             candidates &= static_cast<uint16_t>(candidates - 1)) {
            const std::string_view name = placeholders[static_cast<size_t>(__builtin_ctz(candidates))].first;
            if (at + name.size() > next) {
                // Runs into the next sign: a value there could complete it.
                if (next != text.size() && text.substr(at, next - at) == name.substr(0, next - at)) return false;
                continue;
            }
            if (NameAt(text, at, name)) signsOf[static_cast<size_t>(__builtin_ctz(candidates))] |= uint64_t{1} << i;
        }
    }
    // Only the values of names the template holds can be written into it.
    for (size_t j = 0; j < placeholders.size(); ++j) {
        const std::string_view value = placeholders[j].second;
        if (signsOf[j] != 0 && text::NextByte(value.data(), value.size(), 0, '%') != value.size())
            return false;
    }
    // In the list's order, each name takes the open signs it stands at, as
    // ReplaceEvery would, unless the bound leaves it out.
    std::array<const Placeholder*, 64> replacedAt{};
    uint64_t open = signs.count == 64 ? ~uint64_t{0} : (uint64_t{1} << signs.count) - 1;
    size_t size = text.size();
    for (size_t j = 0; j < placeholders.size() && open != 0; ++j) {
        const uint64_t taken = signsOf[j] & open;
        if (taken == 0) continue;
        size_t count = 0;  // a few signs: counted by their bits
        for (uint64_t rest = taken; rest != 0; rest &= rest - 1) ++count;
        const std::string_view name = placeholders[j].first, value = placeholders[j].second;
        if (value.size() > name.size() &&
            count > (MaxAnswerLength - std::min(size, MaxAnswerLength)) / (value.size() - name.size()))
            continue;
        for (uint64_t rest = taken; rest != 0; rest &= rest - 1)
            replacedAt[static_cast<size_t>(__builtin_ctzll(rest))] = &placeholders[j];
        size += count * value.size() - count * name.size();
        open &= ~taken;
    }
    // The answer's length is known: its pieces are copied into place.
    out.resize(size + suffix.size());
    char* to = out.data();
    auto put = [&to](std::string_view piece) {
        if (piece.empty()) return;  // an empty view may have no bytes at all
        std::memcpy(to, piece.data(), piece.size());
        to += piece.size();
    };
    size_t copied = 0;
    for (size_t i = 0; i < signs.count; ++i) {
        if (replacedAt[i] == nullptr) continue;
        put(text.substr(copied, signs.at[i] - copied));
        put(replacedAt[i]->second);
        copied = signs.at[i] + replacedAt[i]->first.size();
    }
    put(text.substr(copied));
    put(suffix);
    return true;
}

std::string ReplaceInOrder(std::string text, std::span<const Placeholder> placeholders,
                           std::string_view suffix) {
    std::string other;
    if (ReplaceInOnePass(text, placeholders, suffix, other)) return other;
    PercentSigns signs(text);
    for (const Placeholder& placeholder : placeholders) {
        // Every name begins with "%": a text without one is done.
        if (signs.count == 0) break;
        const std::string_view name = placeholder.first, value = placeholder.second;
        size_t count = 0;
        ForEachName(text, signs, name, [&count](size_t) { ++count; });
        if (count == 0) continue;
        if (value.size() > name.size() &&
            count > (MaxAnswerLength - std::min(text.size(), MaxAnswerLength)) / (value.size() - name.size()))
            continue;
        other.clear();
        if (other.capacity() < text.size() + 128) other.reserve(text.size() + 128);
        size_t copied = 0;
        ForEachName(text, signs, name, [&](size_t at) {
            other.append(text, copied, at - copied).append(value);
            copied = at + name.size();
        });
        other.append(text, copied);
        text.swap(other);
        signs.Find(text);
    }
    return text.append(suffix);
}

}  // namespace

std::string ChannelPageAddress(int32_t programId, std::string_view prefix) {
    // Built in one piece: a stale "Program Oversigt" makes it every time.
    constexpr std::string_view scheme = "http://", path = "/tv/?Periode=2&Dato=0&KanalID=";
    const std::string host = guide::ListingsHost();
    char digits[12];
    const auto written = std::to_chars(digits, digits + sizeof digits, programId);
    std::string address;
    address.reserve(prefix.size() + scheme.size() + host.size() + path.size() +
                    static_cast<size_t>(written.ptr - digits));
    return address.append(prefix).append(scheme).append(host).append(path).append(digits, written.ptr);
}

std::string FigureText(double value) {
    // A whole number of minutes or percent, as nearly every figure is.
    if (value >= 0 && value < 1e9 && static_cast<double>(static_cast<long>(value)) == value) {
        char digits[16];
        digits[0] = ' ';
        auto written = std::to_chars(digits + 1, digits + sizeof digits, static_cast<long>(value));
        return std::string(digits, written.ptr);
    }
    if (value < 0) return text::FormatDecimal(value);
    std::string figure(" ");
    return figure.append(text::FormatDecimal(value));
}

std::string RenderFoundShow(std::string showTemplate, const ShowFieldViews& show, const TimeFigures& figures,
                            const std::string& kanal, std::string_view pageAddress, std::string_view suffix) {
    std::string noDescription;
    std::string_view description = show.description;
    if (show.description == "N/A") description = noDescription = settings::GetSetting("NoDescription");
    if (show.category == "N/A" && text::Find(showTemplate, "%kategoristi", 1) == 0)
        showTemplate = text::ReplaceEvery(showTemplate, "%kategori", "");
    const core::PluginPaths& paths = core::Paths();
    std::string category;
    category.reserve(show.category.size() + 2);
    category.append("(").append(show.category).append(")");
    std::string total = FigureText(figures.total);
    std::string gone = FigureText(figures.gone);
    std::string left = FigureText(figures.left);
    std::string percentGone = FigureText(figures.percentGone);
    std::string percentLeft = FigureText(figures.percentLeft);
    // "%kategoristi" before "%kategori", so that the shorter name does not
    // cut the longer one. The names' å is a Windows-1252 escape, the same
    // byte whatever the compiler's execution character set.
    const Placeholder placeholders[] = {
        {"%start", show.start},
        {"%slut", show.end},
        {"%program", show.title},
        {"%station", kanal},
        {"%beskrivelse", description},
        {"%kategoristi", paths.CategoryIconFolder},
        {"%kategori", category},
        {"%link", pageAddress},
        {"%minialt", total},
        {"%ming\xE5" "et", gone},
        {"%mintilbage", left},
        {"%procentg\xE5" "et", percentGone},
        {"%procenttilbage", percentLeft},
        {"%samurizesti", paths.HostFolder},
        {"%sendorasti", paths.CacheFolder},
        {"%tvikonsti", paths.IconFolder},
    };
    return ReplaceInOrder(std::move(showTemplate), placeholders, suffix);
}

std::string RenderNoShow(const std::string& showTemplate, const std::string& kanal,
                         std::string_view pageAddress, std::string_view suffix) {
    const core::PluginPaths& paths = core::Paths();
    const Placeholder placeholders[] = {
        {"%start", ""},
        {"%slut", ""},
        {"%program", ""},
        {"%station", kanal},
        {"%beskrivelse", ""},
        {"%minialt", "0"},
        {"%kategoristi", paths.CategoryIconFolder},
        {"%kategori", ""},
        {"%link", pageAddress},
        {"%ming\xE5" "et", "0"},
        {"%mintilbage", "0"},
        {"%procentg\xE5" "et", "0"},
        {"%procenttilbage", "0"},
        {"%samurizesti", paths.HostFolder},
        {"%sendorasti", paths.CacheFolder},
        {"%tvikonsti", paths.IconFolder},
    };
    return ReplaceInOrder(showTemplate, placeholders, suffix);
}

}  // namespace meters
