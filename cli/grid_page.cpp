// Sections: the texts and moments of the page; the style; the page.
#include "cli/grid_page.h"

#include <algorithm>
#include <iterator>

#include "cli/grid_script.h"
#include "settings/category_table.h"
#include "text/text.h"
#include "xmltv/xml_text.h"

namespace cli {
namespace {

// A site text for the page: its references decoded once, then escaped, so
// that no text can add markup.
std::string Escaped(std::string_view cp1252) { return xmltv::EscapedUtf8(xmltv::ReadableHtmlText(cp1252)); }

// A text the program writes itself (a channel key, a day name), escaped as it is.
std::string EscapedName(std::string_view cp1252) { return xmltv::XmlText(cp1252); }

std::string ClockText(const xmltv::Instant& instant) {
    xmltv::Minutes local = instant.utc + instant.offsetMinutes;
    long long minute = ((local % 1440) + 1440) % 1440;
    return text::TwoDigits(static_cast<int>(minute / 60)) + ":" +
           text::TwoDigits(static_cast<int>(minute % 60));
}

xmltv::Instant InstantAt(xmltv::Minutes utc) { return {utc, xmltv::DanishOffsetAt(utc)}; }

std::string Milliseconds(xmltv::Minutes utc) { return std::to_string(utc * 60000); }

constexpr const char* EnDash = "\xE2\x80\x93";

// The category's row in the table, by the label a cache file holds.
std::optional<size_t> CategoryIndex(std::string_view label) {
    for (size_t i = 0; i < settings::CategoryTable.size(); ++i)
        if (settings::CategoryTable[i].label == label) return i;
    return std::nullopt;
}

// A hue a category, in the table's order. The categories most listings
// carry (Børn, Dokumentar, Film, Nyheder, Serie, Sport) lie at least 50
// degrees apart; pale boxes with a strong stripe in the light scheme, deep
// boxes with a bright stripe in the dark one.
constexpr int CategoryHues[] = {200, 35,  260, 85, 185, 320, 340, 165, 240, 295, 60,
                                15,  305, 215, 0,  110, 275, 150, 50,  175, 330, 125};
static_assert(std::size(CategoryHues) == std::tuple_size_v<decltype(settings::CategoryTable)>);

int HueOf(size_t category) { return CategoryHues[category]; }

std::string CategoryStyle() {
    std::string light, dark;
    for (size_t i = 0; i < settings::CategoryTable.size(); ++i) {
        std::string hue = std::to_string(HueOf(i));
        std::string name = ".k" + std::to_string(i);
        light += name + "{--box:hsl(" + hue + " 70% 91%);--stripe:hsl(" + hue + " 75% 34%)}\n";
        dark += name + "{--box:hsl(" + hue + " 40% 23%);--stripe:hsl(" + hue + " 80% 66%)}\n";
    }
    return light + "@media (prefers-color-scheme: dark){\n" + dark + "}\n";
}

// The page's style; the widths follow from --per-minute and each box's
// --from and --length, in minutes from the window's start. On paper the
// window takes the page's width.
constexpr const char* Style = R"css(
:root{color-scheme:light dark;--bg:#fff;--fg:#1b1b1b;--muted:#4a4a4a;--line:#c8c8c8;--box:#eef0f3;
--stripe:#6b7280;--past-fg:#545454;--past-box:#e9e9e9;--now:#c4000f;--head:#f4f5f7;--focus:#0b57d0;
--name:8.5rem;--row:3.4rem;--per-minute:4px}
@media (prefers-color-scheme: dark){:root{--bg:#121417;--fg:#eceff3;--muted:#b9bfc8;--line:#3a3f47;
--box:#262b33;--stripe:#9aa4b2;--past-fg:#a7acb3;--past-box:#1c1f24;--now:#ff6b73;--head:#1b1e23;--focus:#8ab4f8}}
*{box-sizing:border-box}
body{margin:0;font:15px/1.3 system-ui,-apple-system,"Segoe UI",Roboto,"Noto Sans",sans-serif;background:var(--bg);color:var(--fg)}
header{display:flex;flex-wrap:wrap;align-items:center;gap:.4rem 1rem;padding:.5rem .8rem}
h1{font-size:1.15rem;margin:0}
header p{margin:0;color:var(--muted)}
nav{display:flex;gap:.5rem;margin-left:auto}
button{font:inherit;padding:.3rem .8rem;border:1px solid var(--line);border-radius:.4rem;background:var(--head);color:var(--fg);cursor:pointer}
button:disabled{cursor:default}
button:focus-visible,.show:focus-visible{outline:3px solid var(--focus);outline-offset:-3px}
#scroller{overflow:auto;max-height:calc(100vh - 5.5rem);border-top:1px solid var(--line);
scroll-padding-left:var(--name);scroll-padding-top:2rem}
#canvas{position:relative;width:calc(var(--name) + var(--minutes) * var(--per-minute))}
.ruler{position:sticky;top:0;z-index:3;height:2rem;background:var(--head);border-bottom:1px solid var(--line)}
.ruler .corner{position:sticky;left:0;z-index:4;display:block;width:var(--name);height:100%;background:var(--head);
padding:.45rem .6rem;font-weight:600}
.tick{position:absolute;top:0;height:100%;left:calc(var(--name) + var(--at) * var(--per-minute));
border-left:1px solid var(--line);padding:.45rem .3rem;font-variant-numeric:tabular-nums;color:var(--muted)}
[role=row]{position:relative;height:var(--row);border-bottom:1px solid var(--line)}
[role=rowheader]{position:sticky;left:0;z-index:2;display:flex;align-items:center;gap:.4rem;width:var(--name);height:100%;
padding:0 .6rem;background:var(--head);font-weight:600;border-right:1px solid var(--line);overflow:hidden}
[role=rowheader] img{width:1.6rem;height:1.6rem;object-fit:contain}
.show{position:absolute;top:0;height:100%;left:calc(var(--name) + var(--from) * var(--per-minute));
width:calc(var(--length) * var(--per-minute));padding:.3rem 0;background:var(--box);overflow:hidden;white-space:nowrap;
box-shadow:inset 4px 0 0 var(--stripe),inset -1px 0 0 var(--bg),inset 0 -1px 0 var(--bg)}
.show:hover,.show:focus{z-index:5}
.show span{display:block;overflow:hidden;text-overflow:ellipsis;padding:0 .45rem 0 .6rem}
.show .time{font-size:.8rem;font-variant-numeric:tabular-nums;color:var(--muted)}
.show .title{font-weight:600}
#about{position:absolute;z-index:6;width:20rem;max-width:80vw;white-space:normal;pointer-events:none;
padding:.4rem .6rem;background:var(--bg);color:var(--fg);border:1px solid var(--line);box-shadow:0 2px 6px rgb(0 0 0/.25)}
#about[hidden]{display:none}
.show.past{background:var(--past-box);color:var(--past-fg);--stripe:var(--line)}
.show.past .time{color:var(--past-fg)}
.show.on{box-shadow:inset 4px 0 0 var(--stripe),inset -1px 0 0 var(--bg),inset 0 2px 0 var(--now)}
.show.on::after{content:"";position:absolute;left:0;bottom:0;height:4px;width:var(--progress,0%);background:var(--now)}
#now-line{position:absolute;top:0;bottom:0;z-index:2;width:0;left:calc(var(--name) + var(--now-at) * var(--per-minute));
border-left:2px solid var(--now);pointer-events:none}
#now-line[hidden]{display:none}
footer{padding:.6rem .8rem}
footer h2{font-size:1rem;margin:0 0 .3rem}
footer ul{display:flex;flex-wrap:wrap;gap:.3rem .9rem;margin:0;padding:0;list-style:none}
footer li{display:flex;align-items:center;gap:.35rem}
.swatch{display:inline-block;width:1.1rem;height:1.1rem;background:var(--box);border-left:4px solid var(--stripe)}
.empty{padding:1rem .8rem}
@media (max-width:600px){:root{--name:5.2rem;--per-minute:3px}[role=rowheader] img{display:none}
nav{margin-left:0}header{padding:.4rem .5rem}}
@media print{:root{--bg:#fff;--fg:#000;--muted:#333;--head:#fff;--past-box:#fff;--past-fg:#333}
#canvas{--per-minute:calc((100vw - var(--name)) / var(--minutes))}
nav{display:none}#scroller{overflow:visible;max-height:none;border:0}
.ruler,.ruler .corner,[role=rowheader]{position:static}.ruler{position:relative}[role=rowheader]{position:absolute;left:0;top:0}
.show{box-shadow:inset 4px 0 0 var(--stripe),inset -1px 0 0 #000,inset 0 -1px 0 #000;break-inside:avoid}[role=row]{break-inside:avoid}#about{display:none}}
)css";

// The rows of one channel's shows inside the window, each cut at its edges.
std::string ChannelRow(const GridChannel& channel, const GridWindow& window, bool& tabStopGiven,
                       std::vector<size_t>& categoriesShown) {
    std::string name = EscapedName(channel.name);
    std::string row = "<div role=\"row\"><div role=\"rowheader\">";
    if (!channel.logoUri.empty()) row += "<img alt=\"\" src=\"" + channel.logoUri + "\">";
    row += "<span>" + name + "</span></div>";
    for (const GridShow& show : channel.shows) {
        xmltv::Minutes from = std::max(show.start.utc, window.start);
        xmltv::Minutes to = std::min(show.stop.utc, window.stop);
        if (to <= from) continue;
        std::string title = Escaped(show.title);
        std::string times = ClockText(show.start) + EnDash + ClockText(show.stop);
        bool past = show.stop.utc <= window.now;
        bool on = show.start.utc <= window.now && window.now < show.stop.utc;
        std::optional<size_t> category = CategoryIndex(show.category);
        if (category &&
            std::find(categoriesShown.begin(), categoriesShown.end(), *category) == categoriesShown.end())
            categoriesShown.push_back(*category);
        std::string classes = "show";
        if (category) classes += " k" + std::to_string(*category);
        if (past) classes += " past";
        if (on) classes += " on";
        std::string style =
            "--from:" + std::to_string(from - window.start) + ";--length:" + std::to_string(to - from);
        if (on)
            style += ";--progress:" +
                     std::to_string((window.now - show.start.utc) * 100 / (show.stop.utc - show.start.utc)) +
                     "%";
        // One tab stop for the whole grid: the first show on now or to come
        // (else the first show, below).
        bool tabStop = !tabStopGiven && (on || window.now < from);
        if (tabStop) tabStopGiven = true;
        std::string about;
        if (!show.category.empty()) about += Escaped(show.category);
        if (!show.description.empty()) about += (about.empty() ? "" : ": ") + Escaped(show.description);
        // The name is what the box shows after its channel, so that a person
        // who speaks what they see names the box; its title attribute, the
        // category and description, is its description and its tooltip.
        row += "<div role=\"gridcell\" class=\"" + classes + "\" style=\"" + style + "\" tabindex=\"" +
               (tabStop ? "0" : "-1") + "\" data-start=\"" + Milliseconds(show.start.utc) +
               "\" data-stop=\"" + Milliseconds(show.stop.utc) + "\" aria-label=\"" + name + ", " + times +
               " " + title + "\"" + (on ? " aria-current=\"time\"" : "") +
               (about.empty() ? "" : " title=\"" + about + "\"") + ">";
        row += "<span class=\"time\">" + times + "</span> <span class=\"title\">" + title + "</span></div>";
    }
    return row + "</div>\n";
}

std::string Legend(const std::vector<size_t>& categories) {
    if (categories.empty()) return {};
    std::vector<size_t> sorted = categories;
    std::sort(sorted.begin(), sorted.end());
    std::string legend = "<footer><h2>Kategorier</h2><ul>";
    for (size_t category : sorted)
        legend += "<li class=\"k" + std::to_string(category) + "\"><span class=\"swatch\"></span>" +
                  EscapedName(settings::CategoryTable[category].label) + "</li>";
    return legend + "</ul></footer>\n";
}

// The half hours along the top, as Denmark's clock reads them.
std::string Ruler(const GridWindow& window) {
    std::string ruler = "<div class=\"ruler\" aria-hidden=\"true\"><span class=\"corner\">Kanal</span>";
    for (xmltv::Minutes tick = (window.start + 29) / 30 * 30; tick < window.stop; tick += 30)
        ruler += "<span class=\"tick\" style=\"--at:" + std::to_string(tick - window.start) + "\">" +
                 ClockText(InstantAt(tick)) + "</span>";
    return ruler + "</div>\n";
}

// The script's hash as the policy writes it: base64 of the digest, whose
// hexadecimal CMake wrote in lower case.
std::string ScriptHash() {
    auto nibble = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
    std::string digest;
    for (size_t i = 0; i + 1 < sizeof GridScriptSha256; i += 2)
        digest += static_cast<char>(nibble(GridScriptSha256[i]) * 16 + nibble(GridScriptSha256[i + 1]));
    return "'sha256-" + Base64(digest) + "'";
}

}  // namespace

std::string Base64(std::string_view bytes) {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        unsigned long group = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) group |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size()) group |= static_cast<unsigned char>(bytes[i + 2]);
        out += alphabet[(group >> 18) & 63];
        out += alphabet[(group >> 12) & 63];
        out += i + 1 < bytes.size() ? alphabet[(group >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? alphabet[group & 63] : '=';
    }
    return out;
}

std::string PictureDataUri(const std::string& fileName, const std::string& bytes) {
    static const std::pair<std::string_view, std::string_view> types[] = {
        {".png", "image/png"},   {".gif", "image/gif"}, {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"}, {".bmp", "image/bmp"}, {".ico", "image/x-icon"},
    };
    std::string lower = fileName;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
    for (const auto& [suffix, type] : types)
        if (lower.size() >= suffix.size() &&
            lower.compare(lower.size() - suffix.size(), suffix.size(), suffix) == 0)
            return "data:" + std::string(type) + ";base64," + Base64(bytes);
    return {};
}

std::string GridContentSecurityPolicy() {
    return "default-src 'none'; img-src data:; style-src 'unsafe-inline'; script-src " + ScriptHash() +
           "; base-uri 'none'; form-action 'none'";
}

std::string GridPage(const std::vector<GridChannel>& channels, const GridWindow& window) {
    std::string day = EscapedName(window.dayName);
    std::string page =
        "<!DOCTYPE html>\n<html lang=\"da\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta http-equiv=\"Content-Security-Policy\" content=\"" +
        GridContentSecurityPolicy() +
        "\">\n<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
        "<title>Tv-guide " +
        day + "</title>\n<style>" + Style + CategoryStyle() +
        "</style>\n</head>\n<body>\n<header><h1>Tv-guide " + day + "</h1><p>Opdateret " +
        ClockText(InstantAt(window.now)) +
        "</p><nav aria-label=\"Spring til\"><button type=\"button\" data-moment=\"now\" disabled>Nu</button>";
    if (window.evening)
        page += "<button type=\"button\" data-moment=\"" + Milliseconds(*window.evening) +
                "\" disabled>I aften 20:00</button>";
    page += "</nav></header>\n<main>\n";
    if (window.stop <= window.start || channels.empty()) {
        page += "<p class=\"empty\">Ingen udsendelser at vise.</p>\n</main>\n</body>\n</html>\n";
        return page;
    }
    bool nowInside = window.now >= window.start && window.now <= window.stop;
    page += "<div id=\"scroller\">\n<div id=\"canvas\" style=\"--minutes:" +
            std::to_string(window.stop - window.start) +
            ";--now-at:" + std::to_string(window.now - window.start) + "\" data-start=\"" +
            Milliseconds(window.start) + "\" data-stop=\"" + Milliseconds(window.stop) + "\">\n" +
            Ruler(window) + "<div id=\"grid\" role=\"grid\" aria-label=\"Tv-guide " + day +
            "\" aria-rowcount=\"" + std::to_string(channels.size()) + "\">\n";
    bool tabStopGiven = false;
    std::vector<size_t> categories;
    std::string rows;
    for (size_t i = 0; i < channels.size(); ++i)
        rows += ChannelRow(channels[i], window, tabStopGiven, categories);
    // Every show over: the grid's one tab stop is its first box.
    constexpr std::string_view NoStop = "tabindex=\"-1\"";
    size_t first = rows.find(NoStop);
    if (!tabStopGiven && first != std::string::npos) rows.replace(first, NoStop.size(), "tabindex=\"0\"");
    page += rows;
    page += std::string("</div>\n<div id=\"now-line\"") + (nowInside ? "" : " hidden") +
            "></div>\n<div id=\"about\" aria-hidden=\"true\" hidden></div>\n</div>\n</div>\n</main>\n" +
            Legend(categories) + "<script>" + GridScript + "</script>\n</body>\n</html>\n";
    return page;
}

}  // namespace cli
