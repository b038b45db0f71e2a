#include "platform/folders.h"

#include <windows.h>

#include "platform/host_layout.h"

namespace platform {
namespace {

std::string HostExecutablePath() {
    char buffer[260] = {};
    // A null module handle names the process's main executable, the host.
    DWORD length = GetModuleFileNameA(nullptr, buffer, sizeof buffer);
    return std::string(buffer, length < sizeof buffer ? length : sizeof buffer - 1);
}

}  // namespace

std::string SubFolder(const std::string& folder, std::string_view name) {
    return folder + std::string(name) + "\\";
}

Folders LocateFolders() { return FoldersBesideHost(HostExecutablePath()); }

// The host's folder is the host's to keep: Windows guards it with its own
// access lists, which the library takes as they are.
std::string FolderRefusal(const std::string&) { return {}; }

}  // namespace platform
