// Host process service.
#pragma once

#include <string>

namespace platform {

// Full path of the process's main executable (the host, not this library),
// as the system gives it into a buffer of 260 bytes.
std::string HostExecutablePath();

}  // namespace platform
