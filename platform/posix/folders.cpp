// The folders of the command: one folder laid out as the library's host
// folder when SENDORA_HOME is set, otherwise the user's XDG folders.
#include "platform/folders.h"

#include "platform/posix/user_folders.h"

namespace platform {

std::string SubFolder(const std::string& folder, std::string_view name) {
    return folder + std::string(name) + "/";
}

Folders LocateFolders() {
    Folders folders;
    std::string home = posix::SendoraHome();
    if (!home.empty()) {
        folders.host = home;
        folders.cache = SubFolder(home, "Sendora");
        folders.icons = SubFolder(SubFolder(home, "Skins"), "TvIkoner");
        folders.log = home + "Sendora.log";
        return folders;
    }
    folders.host = SubFolder(posix::XdgBaseFolder("XDG_CONFIG_HOME", "/.config"), "sendora");
    folders.cache = SubFolder(posix::XdgBaseFolder("XDG_CACHE_HOME", "/.cache"), "sendora");
    folders.icons =
        SubFolder(SubFolder(posix::XdgBaseFolder("XDG_DATA_HOME", "/.local/share"), "sendora"), "TvIkoner");
    folders.log = folders.cache + "Sendora.log";
    return folders;
}

}  // namespace platform
