// What the library prepares when it is loaded: folder paths, the loaded log
// level, the program-ID table and the in-memory tables.
#pragma once

#include <string>

namespace shell {

struct PluginPaths {
    std::string HostFolder;          // folder of the host's executable, with a trailing backslash
    std::string CacheFolder;         // HostFolder + "Sendora\"
    std::string IconFolder;          // HostFolder + "Skins\TvIkoner\"
    std::string CategoryIconFolder;  // HostFolder + "Skins\TvIkoner\Category\"
};

// The paths computed by the last CACHEPATHS (all empty before it ran).
const PluginPaths& Paths();

// The "Log" setting as read at load.
const std::string& LoadedLogLevel();

// The whole load sequence of process attach: tables, paths, log level,
// program-ID table, load entry.
void RunLoadSequence();

// Paths, log level and program-ID table (steps 2 to 4 of the load). Returns 0.
int SENDORASTARTUP();

// (Re)computes the paths from the host executable's path. Returns 0.
int CACHEPATHS();

}  // namespace shell
