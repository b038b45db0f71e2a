// Windows has no systemd user instance to install a timer in.
#include "platform/user_services.h"

namespace platform {

UserServices LocateUserServices() { return {}; }

}  // namespace platform
