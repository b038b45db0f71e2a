// The XMLTV guide fetched from an address, kept in the cache folder as it
// came (gzip-compressed or not) beside a note of its address, its fetch
// time and the last listing day it holds, so that the downloads of the
// next hours read it from there, not from its server.
#pragma once

#include <optional>
#include <string>

namespace guide::xmltv {

// How long a kept guide is read in place of its address: the guides'
// servers make theirs anew once or a few times a day.
inline constexpr long long KeptGuideSeconds = 12 * 3600;

// The files in the cache folder: the guide as it came, the one this
// process is fetching until it has been read through, and the note.
std::string KeptGuidePath();
std::string FetchingGuidePath();
std::string KeptGuideNotePath();

// A part file of another process's fetch this old was left by a program
// ended in mid-fetch: no fetch lasts an hour (a transfer's deadline is 120 s).
inline constexpr double AbandonedPartSeconds = 3600;

// Removes the part files that programs ended in mid-fetch left in the
// cache folder, each as large as the guide had come.
void RemoveAbandonedGuideParts();

struct KeptGuideNote {
    std::string address;
    long long fetchedAt = 0;  // seconds since 1970, UTC
    long long lastDay = 0;    // the day number of the last listing day it holds
};

// The note as the cache folder holds it; nothing when it is missing or
// unreadable.
std::optional<KeptGuideNote> ReadKeptGuideNote();
// Replaces the note; false when it could not be written.
bool WriteKeptGuideNote(const KeptGuideNote& note);

// Whether the kept guide that `note` tells of is read in place of
// `address` for the listing day `listingDay` at `nowUtc`: the same
// address, fetched less than KeptGuideSeconds ago (and not ahead of the
// clock), and holding that day.
bool KeptGuideServes(const KeptGuideNote& note, const std::string& address, long long nowUtc,
                     long long listingDay);

}  // namespace guide::xmltv
