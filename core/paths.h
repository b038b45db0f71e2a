// The folders the plug-in works in, found once when it is loaded.
#pragma once

#include <string>

namespace core {

struct PluginPaths {
    std::string HostFolder;          // the host's folder, with its trailing separator
    std::string CacheFolder;         // the guide cache files
    std::string IconFolder;          // the channel logos, in "Round" and "Square"
    std::string CategoryIconFolder;  // the category pictures
    std::string LogFile;             // "Sendora.log"
};

// The paths computed by the last CACHEPATHS (all empty before it ran).
const PluginPaths& Paths();

// (Re)computes the paths where the platform keeps this front end's files.
// Returns 0.
int CACHEPATHS();

}  // namespace core
