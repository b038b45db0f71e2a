#include "platform/folders.h"

#include <windows.h>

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

Folders LocateFolders() {
    std::string exe = HostExecutablePath();
    size_t slash = exe.rfind('\\');
    Folders folders;
    folders.host = slash == std::string::npos ? std::string() : exe.substr(0, slash + 1);
    folders.cache = SubFolder(folders.host, "Sendora");
    folders.icons = SubFolder(SubFolder(folders.host, "Skins"), "TvIkoner");
    folders.log = folders.host + "Sendora.log";
    return folders;
}

}  // namespace platform
