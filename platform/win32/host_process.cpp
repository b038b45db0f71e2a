#include "platform/host_process.h"

#include <windows.h>

namespace platform {

std::string HostExecutablePath() {
    char buffer[260] = {};
    // A null module handle names the process's main executable, the host.
    DWORD length = GetModuleFileNameA(nullptr, buffer, sizeof buffer);
    return std::string(buffer, length < sizeof buffer ? length : sizeof buffer - 1);
}

}  // namespace platform
