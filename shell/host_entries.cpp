#include "shell/host_entries.h"

#include <cstdint>
#include <cstring>

#ifndef SENDORA_VERSION
#error "SENDORA_VERSION must be the project's version"
#endif

namespace shell {
namespace {

int16_t startupCounter = 0;

// Any address will do for the contact text; it needs no setting.
constexpr const char* ContactAddress = "kontakt@sendora.invalid";

}  // namespace

const char* InitText() { return "Program Oversigt|Ikon|ToolTip"; }

const char* ParamText(const char* functionName) {
    if (functionName == nullptr) return "";
    if (std::strcmp(functionName, "Program Oversigt") == 0) return "Kanal|Nummer|Visning|";
    if (std::strcmp(functionName, "Ikon") == 0) return "Kanal|Form|";
    if (std::strcmp(functionName, "ToolTip") == 0) return "Kanal|";
    return "";
}

const char* InfoText(int infoNumber) {
    switch (static_cast<int16_t>(static_cast<uint32_t>(infoNumber) & 0xFFFFu)) {
        case 0: return "Sendora";
        case 1: return "Morvane\r\nManual:\t\tPelkas\r\nIcons:\t\tOstin";
        case 2: return SENDORA_VERSION;
        case 3: return "Unknown";
        case 4: return "20 Okt 2004";
        case 5: return "N/A";
        case 6: return ContactAddress;
        default: return "";
    }
}

int CountStartup() {
    startupCounter = static_cast<int16_t>(static_cast<uint16_t>(startupCounter) + 1u);
    return startupCounter;
}

}  // namespace shell
