#include "meters/render.h"

#include <algorithm>
#include <array>
#include <span>
#include <string_view>
#include <utility>

#include "core/paths.h"
#include "core/startup.h"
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
std::string ReplaceInOrder(std::string text, std::span<const Placeholder> placeholders) {
    std::string other;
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
    return text;
}

}  // namespace

std::string ChannelPageAddress(int32_t programId) {
    return "http://" + std::string(guide::ListingsHost()) +
           "/tv/?Periode=2&Dato=0&KanalID=" + std::to_string(programId);
}

std::string FigureText(double value) {
    if (value < 0) return text::FormatDecimal(value);
    std::string figure(" ");
    return figure.append(text::FormatDecimal(value));
}

std::string RenderFoundShow(std::string showTemplate, const ShowFields& show, const TimeFigures& figures,
                            const std::string& kanal, std::string_view pageAddress) {
    std::string noDescription;
    std::string_view description = show.description;
    if (show.description == "N/A") description = noDescription = settings::GetSetting("NoDescription");
    if (show.category == "N/A" && text::Find(showTemplate, "%kategoristi", 1) == 0)
        showTemplate = text::ReplaceEvery(showTemplate, "%kategori", "");
    const core::PluginPaths& paths = core::Paths();
    std::string category = "(" + show.category + ")";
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
    return ReplaceInOrder(std::move(showTemplate), placeholders);
}

std::string RenderNoShow(const std::string& showTemplate, const std::string& kanal,
                         std::string_view pageAddress) {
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
    return ReplaceInOrder(showTemplate, placeholders);
}

}  // namespace meters
