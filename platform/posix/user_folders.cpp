#include "platform/posix/user_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace platform::posix {
namespace {

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

std::string WithTrailingSlash(std::string folder) {
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

// $HOME without its trailing "/"; when HOME is unset or empty (a service
// started without one), the home folder of the user's entry in the password
// database, and the current folder when even that is missing.
std::string HomeFolder() {
    std::string home = Environment("HOME");
    if (home.empty()) {
        std::vector<char> buffer(16384);
        struct passwd entry;
        struct passwd* found = nullptr;
        if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
            found->pw_dir != nullptr)
            home = found->pw_dir;
    }
    if (home.empty()) home = ".";
    while (home.size() > 1 && home.back() == '/') home.pop_back();
    return home == "/" ? std::string() : home;
}

}  // namespace

std::string SendoraHome() {
    std::string home = Environment("SENDORA_HOME");
    return home.empty() ? home : WithTrailingSlash(home);
}

std::string XdgBaseFolder(const char* variable, const char* fallbackUnderHome) {
    std::string folder = Environment(variable);
    if (!folder.empty() && folder.front() == '/') return WithTrailingSlash(folder);
    return WithTrailingSlash(HomeFolder() + fallbackUnderHome);
}

}  // namespace platform::posix
