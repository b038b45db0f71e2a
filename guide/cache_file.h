// The guide cache file: one listing day of one channel, in CacheFolder;
// and the files of the later listing days, in a folder of their own.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace guide {

// The channel name as a file name that stays inside the cache folder: every
// byte below 0x20, each of \ / : * ? " < > | and % itself becomes %XX (upper-
// case hex), a trailing dot or blank becomes %2E or %20, and a name whose part
// before its first dot, trailing blanks removed, is a device name (CON, PRN,
// AUX, NUL, CONIN$, CONOUT$, COM1..COM9, LPT1..LPT9, and COM and LPT with a
// superscript 1, 2 or 3: bytes B9, B2, B3; any letter case) gets its first
// character escaped. Reversible; ordinary names come back unchanged.
std::string SafeFileName(const std::string& channel);

// The channel whose SafeFileName is exactly `fileName` (without its ".txt"),
// or nothing when no channel name gives that file name: an empty name, a "%" not followed
// by two upper-case hex digits, an escape of a byte that needs none, or a
// byte left as it is that needs one.
std::optional<std::string> ChannelOfSafeFileName(std::string_view fileName);

// CacheFolder + the channel name made safe as a file name + ".txt".
std::string CacheFilePath(const std::string& channel);

// "Dage" in the cache folder, with its separator: the later listing days,
// one file per channel and day, so that the meters' cache files are never
// touched by them.
std::string DayFileFolder();

// The file of the listing day `offset` (1 to 6) days after the channel's
// current one: its cache file's safe name, a dot and the offset, ".txt"
// (channel "TV2", offset 2: "TV2.2.txt"). The safe name escapes every "%"
// and never ends with a dot, so no two channels and offsets share a file.
std::string DayFileName(const std::string& channel, int offset);

// Creates the cache folder when missing and replaces the channel's file in
// one step with `guideText` followed by CR LF. False when it could not be
// written (platform::LastFileError says why); the old file then stays as
// it was.
bool WriteGuideCacheFile(const std::string& channel, const std::string& guideText);

// True when the channel's cache file exists.
bool GuideCacheFileExists(const std::string& channel);

// The lines of a file's contents (a line ends at CR; an LF right after it is
// skipped), each followed by CR LF; a last line without its CR gets one.
std::string SplitIntoLines(const std::string& contents);

// The most bytes of a guide cache file that a reader takes: twice what the
// scan writes at most from the largest page, so that no file of this
// program's making is refused, while a damaged or planted file of any size
// costs a reader no more than this.
inline constexpr size_t MostCacheFileBytes = 16 * 1024 * 1024;

// Reads the file line by line (a line ends at CR; an LF right after it is
// skipped) and gives the lines each followed by CR LF. False when the file
// cannot be opened or is longer than MostCacheFileBytes: such a file is
// unreadable, as a missing one is to a reader.
bool ReadGuideCacheFile(const std::string& channel, std::string& guideText);

}  // namespace guide
