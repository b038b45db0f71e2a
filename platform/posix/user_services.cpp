#include "platform/user_services.h"

#include <unistd.h>

#include <cstdlib>

#include "platform/posix/user_folders.h"

namespace platform {

UserServices LocateUserServices() {
    UserServices services;
    services.unitFolder = posix::XdgBaseFolder("XDG_CONFIG_HOME", "/.config") + "systemd/user/";
    char path[4096];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path);
    if (length > 0 && static_cast<size_t>(length) < sizeof path) services.program.assign(path, length);
    for (const char* name : {"SENDORA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0')
            services.environment.push_back(std::string(name) + "=" + value);
    }
    return services;
}

}  // namespace platform
