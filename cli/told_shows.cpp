#include "cli/told_shows.h"

#include <optional>
#include <string_view>

#include "core/paths.h"
#include "platform/files.h"

namespace cli {
namespace {

// Far above the few lines a day's reminders write.
constexpr size_t MostFileBytes = 1 << 20;

std::optional<xmltv::Minutes> NumberOf(std::string_view digits) {
    bool negative = !digits.empty() && digits.front() == '-';
    if (negative) digits.remove_prefix(1);
    if (digits.empty() || digits.size() > 12) return std::nullopt;
    xmltv::Minutes value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return negative ? -value : value;
}

}  // namespace

std::string ToldShowsPath() { return core::Paths().CacheFolder + "Fortalt.txt"; }

ToldShows ReadToldShows() {
    ToldShows shows;
    std::string contents;
    if (!platform::ReadWholeFile(ToldShowsPath(), contents, MostFileBytes)) return shows;
    std::string_view rest = contents;
    while (!rest.empty()) {
        size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        size_t blank = line.find(' ');
        if (blank == std::string_view::npos || blank + 1 == line.size()) continue;
        std::optional<xmltv::Minutes> start = NumberOf(line.substr(0, blank));
        if (start) shows[std::string(line.substr(blank + 1))] = *start;
    }
    return shows;
}

bool WriteToldShows(const ToldShows& shows, xmltv::Minutes nowUtc) {
    std::string contents;
    for (const auto& [uid, start] : shows)
        if (start > nowUtc - 1440) contents += std::to_string(start) + " " + uid + "\n";
    platform::CreateFolder(core::Paths().CacheFolder);
    return platform::ReplaceFile(ToldShowsPath(), contents);
}

}  // namespace cli
