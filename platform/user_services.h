// User service service: where the user's own service manager (systemd's
// user instance) reads its unit files, and the program it should run.
#pragma once

#include <string>
#include <vector>

namespace platform {

struct UserServices {
    std::string unitFolder;  // ends with its separator; empty where there is no such manager
    std::string program;     // this program's own file, as the manager should start it
    // "NAME=value" of the variables that chose this run's folders, so that
    // the service reads the same settings and cache.
    std::vector<std::string> environment;
};

// The user's unit folder ("systemd/user/" in the XDG config folder) and the
// running program's path; both empty on a platform without a user service
// manager.
UserServices LocateUserServices();

}  // namespace platform
