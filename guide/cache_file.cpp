#include "guide/cache_file.h"

#include <cstring>
#include <string_view>

#include "core/paths.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "text/text.h"

namespace guide {
namespace {

std::string Escaped(unsigned char byte) {
    static const char hex[] = "0123456789ABCDEF";
    return {'%', hex[byte >> 4], hex[byte & 15]};
}

bool NeedsEscape(unsigned char byte) { return byte < 0x20 || std::strchr("\\/:*?\"<>|%", byte) != nullptr; }

// The names Windows gives to devices in every folder, whatever follows the
// first dot: CON, PRN, AUX, NUL, COM and LPT with a digit 1 to 9 or a
// superscript one, two or three (Windows-1252 B9, B2, B3), and the console's
// CONIN$ and CONOUT$.
bool IsDeviceName(const std::string& channel) {
    std::string stem = text::UpperAscii(channel.substr(0, channel.find('.')));
    while (!stem.empty() && stem.back() == ' ') stem.pop_back();
    if (stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL" || stem == "CONIN$" ||
        stem == "CONOUT$")
        return true;
    if (stem.size() != 4 || (stem.compare(0, 3, "COM") != 0 && stem.compare(0, 3, "LPT") != 0)) return false;
    const char digit = stem[3];
    return (digit >= '1' && digit <= '9') || digit == '\xB9' || digit == '\xB2' || digit == '\xB3';
}

}  // namespace

std::string SafeFileName(const std::string& channel) {
    std::string name;
    for (size_t i = 0; i < channel.size(); ++i) {
        unsigned char byte = static_cast<unsigned char>(channel[i]);
        bool last = i + 1 == channel.size();
        // Windows drops a trailing dot or blank from a name.
        bool escape =
            NeedsEscape(byte) || (last && (byte == '.' || byte == ' ')) || (i == 0 && IsDeviceName(channel));
        if (escape)
            name += Escaped(byte);
        else
            name += channel[i];
    }
    return name;
}

std::optional<std::string> ChannelOfSafeFileName(std::string_view fileName) {
    auto hexValue = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string channel;
    for (size_t i = 0; i < fileName.size(); ++i) {
        if (fileName[i] != '%') {
            channel += fileName[i];
            continue;
        }
        if (i + 2 >= fileName.size()) return std::nullopt;
        int high = hexValue(fileName[i + 1]);
        int low = hexValue(fileName[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        channel += static_cast<char>(high * 16 + low);
        i += 2;
    }
    // Only the one spelling SafeFileName writes names the channel; no
    // channel has the empty name.
    if (channel.empty() || SafeFileName(channel) != fileName) return std::nullopt;
    return channel;
}

std::string CacheFilePath(const std::string& channel) {
    return core::Paths().CacheFolder + SafeFileName(channel) + ".txt";
}

std::string DayFileFolder() { return platform::SubFolder(core::Paths().CacheFolder, "Dage"); }

std::string DayFileName(const std::string& channel, int offset) {
    return SafeFileName(channel) + "." + std::to_string(offset) + ".txt";
}

bool WriteGuideCacheFile(const std::string& channel, const std::string& guideText) {
    platform::CreateFolder(core::Paths().CacheFolder);  // fails when it exists, which is fine
    return platform::ReplaceFile(CacheFilePath(channel), guideText + "\r\n");
}

bool GuideCacheFileExists(const std::string& channel) { return platform::PathExists(CacheFilePath(channel)); }

std::string SplitIntoLines(const std::string& contents) {
    std::string lines;
    lines.reserve(contents.size() + 2);
    size_t at = 0;
    while (at < contents.size()) {
        size_t cr = contents.find('\r', at);
        size_t end = cr == std::string::npos ? contents.size() : cr;
        lines.append(contents, at, end - at).append("\r\n");
        at = end + 1;
        if (cr != std::string::npos && at < contents.size() && contents[at] == '\n') ++at;
    }
    return lines;
}

bool ReadGuideCacheFile(const std::string& channel, std::string& guideText) {
    std::string contents;
    if (!platform::ReadWholeFile(CacheFilePath(channel), contents, MostCacheFileBytes)) return false;
    guideText = SplitIntoLines(contents);
    return true;
}

}  // namespace guide
