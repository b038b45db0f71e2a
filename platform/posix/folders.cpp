// The folders of the command: one folder laid out as the library's host
// folder when SENDORA_HOME is set, otherwise the user's XDG folders.
#include "platform/folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "platform/posix/user_folders.h"
#include "text/text.h"

namespace platform {

// As ssh judges its own folder: a folder, or a link of the user's own to
// one, that belongs to the user and that neither group nor others can
// write. A folder that cannot be looked at is left to the calls that use it.
std::string FolderRefusal(const std::string& folder) {
    std::string path = folder;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    struct stat info;
    if (lstat(path.c_str(), &info) != 0) return {};
    const std::string why = "The folder " + folder + " is not used: ";
    const std::string fix = "; use a folder of your own that only you can write (chmod go-w), or set SENDORA_HOME.";
    if (S_ISLNK(info.st_mode)) {
        if (info.st_uid != geteuid())
            return text::Utf8ToCp1252(why + "it is a symbolic link that another user (uid " +
                                      std::to_string(info.st_uid) + ") made" + fix);
        if (stat(path.c_str(), &info) != 0) return {};
    }
    if (!S_ISDIR(info.st_mode)) return {};
    if (info.st_uid != geteuid())
        return text::Utf8ToCp1252(why + "it belongs to another user (uid " + std::to_string(info.st_uid) + ")" +
                                  fix);
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
        return text::Utf8ToCp1252(why + "others can write it (mode " + mode + ")" + fix);
    }
    return {};
}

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
