#include "meters/render.h"

#include <algorithm>
#include <span>
#include <string_view>
#include <utility>

#include "core/paths.h"
#include "guide/listings_host.h"
#include "settings/settings_store.h"
#include "text/text.h"

namespace meters {
namespace {

using Placeholder = std::pair<std::string_view, std::string_view>;

size_t Occurrences(std::string_view text, std::string_view name) {
    size_t count = 0;
    for (size_t at = text.find(name); at != std::string_view::npos; at = text.find(name, at + name.size()))
        ++count;
    return count;
}

// Each replacement works on the text the previous ones left, so field texts
// that hold placeholder names multiply: a page whose start times hold
// "%program" many times and whose titles hold "%station" many times would
// grow the answer past the memory of the host. A replacement that would make
// the answer longer than any meter can show is left out; the others are made.
std::string ReplaceInOrder(std::string text, std::span<const Placeholder> placeholders) {
    for (const Placeholder& placeholder : placeholders) {
        // Every name begins with "%": a text without one is done.
        if (text.find('%') == std::string::npos) break;
        size_t count = Occurrences(text, placeholder.first);
        if (placeholder.second.size() > placeholder.first.size() &&
            count > (MaxAnswerLength - std::min(text.size(), MaxAnswerLength)) /
                        (placeholder.second.size() - placeholder.first.size()))
            continue;
        if (count > 0) text = text::ReplaceEvery(text, placeholder.first, placeholder.second);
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
                            const std::string& kanal, const std::string& pageAddress) {
    std::string description =
        show.description == "N/A" ? settings::GetSetting("NoDescription") : show.description;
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
                         const std::string& pageAddress) {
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
