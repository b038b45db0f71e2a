// The library's folders, all beside the host's executable: shared by the
// Windows platform and the test doubles that stand in for it.
#pragma once

#include <string>

#include "platform/folders.h"

namespace platform {

// The host's folder is that of `executablePath` (up to its last backslash),
// with "Sendora\", "Skins\TvIkoner\" and "Sendora.log" in it.
inline Folders FoldersBesideHost(const std::string& executablePath) {
    size_t slash = executablePath.rfind('\\');
    Folders folders;
    folders.host = slash == std::string::npos ? std::string() : executablePath.substr(0, slash + 1);
    folders.cache = SubFolder(folders.host, "Sendora");
    folders.icons = SubFolder(SubFolder(folders.host, "Skins"), "TvIkoner");
    folders.log = folders.host + "Sendora.log";
    return folders;
}

}  // namespace platform
