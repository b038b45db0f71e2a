#include "guide/xmltv/kept_guide.h"

#include <string_view>
#include <vector>

#include "core/paths.h"
#include "platform/files.h"

namespace guide::xmltv {
namespace {

// A note is three lines of a name, "=" and a value; a value is read as a
// whole number only when it is one.
std::optional<long long> NumberAfter(std::string_view line, std::string_view name) {
    if (line.substr(0, name.size()) != name) return std::nullopt;
    std::string_view digits = line.substr(name.size());
    bool negative = !digits.empty() && digits[0] == '-';
    if (negative) digits.remove_prefix(1);
    if (digits.empty() || digits.size() > 15) return std::nullopt;
    long long value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return negative ? -value : value;
}

constexpr size_t MostNoteBytes = 16 * 1024;

// A fetch's part file: these around the fetching process's id.
constexpr std::string_view PartPrefix = "xmltv-guide.";
constexpr std::string_view PartSuffix = ".part";

}  // namespace

std::string KeptGuidePath() { return core::Paths().CacheFolder + "xmltv-guide"; }
// Of this process's own: two programs that share the cache folder (two
// commands started at once) each fetch into a file of their own.
std::string FetchingGuidePath() {
    return core::Paths().CacheFolder + std::string(PartPrefix) + std::to_string(platform::ProcessId()) +
           std::string(PartSuffix);
}
std::string KeptGuideNotePath() { return core::Paths().CacheFolder + "xmltv-guide.note"; }

void RemoveAbandonedGuideParts() {
    const std::string folder = core::Paths().CacheFolder;
    for (const std::string& name : platform::ListFiles(folder, PartSuffix)) {
        double age = 0;
        if (name.rfind(PartPrefix, 0) == 0 && platform::FileAgeSeconds(folder + name, age) &&
            age > AbandonedPartSeconds)
            platform::RemoveFile(folder + name);
    }
}

std::optional<KeptGuideNote> ReadKeptGuideNote() {
    std::string contents;
    if (!platform::ReadWholeFile(KeptGuideNotePath(), contents, MostNoteBytes)) return std::nullopt;
    std::vector<std::string> lines;
    for (size_t at = 0; at < contents.size();) {
        size_t end = contents.find('\n', at);
        if (end == std::string::npos) return std::nullopt;  // cut short
        lines.push_back(contents.substr(at, end - at));
        at = end + 1;
    }
    if (lines.size() != 3 || lines[0].rfind("address=", 0) != 0) return std::nullopt;
    std::optional<long long> fetchedAt = NumberAfter(lines[1], "fetched=");
    std::optional<long long> lastDay = NumberAfter(lines[2], "lastday=");
    if (!fetchedAt || !lastDay) return std::nullopt;
    return KeptGuideNote{lines[0].substr(8), *fetchedAt, *lastDay};
}

bool WriteKeptGuideNote(const KeptGuideNote& note) {
    // An address of more than one line could not be read back as it was.
    if (note.address.find_first_of("\r\n") != std::string::npos) return false;
    return platform::ReplaceFile(KeptGuideNotePath(), "address=" + note.address +
                                                          "\nfetched=" + std::to_string(note.fetchedAt) +
                                                          "\nlastday=" + std::to_string(note.lastDay) + "\n");
}

bool KeptGuideServes(const KeptGuideNote& note, const std::string& address, long long nowUtc,
                     long long listingDay) {
    long long age = nowUtc - note.fetchedAt;
    return note.address == address && age >= 0 && age < KeptGuideSeconds && listingDay <= note.lastDay;
}

}  // namespace guide::xmltv
