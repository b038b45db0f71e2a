// The shows `remind check` has told, kept in the cache folder so that a
// show is told once however often the check runs, across restarts.
#pragma once

#include <map>
#include <string>

#include "xmltv/danish_time.h"

namespace cli {

// Each show told: its calendar UID and its start (UTC minutes).
using ToldShows = std::map<std::string, xmltv::Minutes>;

// "Fortalt.txt" in the cache folder.
std::string ToldShowsPath();

// The shows told; none when the file is missing or unreadable. A line that
// is not "<start> <uid>" is skipped.
ToldShows ReadToldShows();

// Replaces the file in one step with the shows that started less than a day
// before `nowUtc` (the older ones can never be told again); false when it
// could not be written.
bool WriteToldShows(const ToldShows& shows, xmltv::Minutes nowUtc);

}  // namespace cli
