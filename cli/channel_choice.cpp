#include "cli/channel_choice.h"

#include "cli/command_support.h"
#include "cli/config_command.h"
#include "cli/xmltv_command.h"

namespace cli {

std::vector<std::string> ChosenChannelKeys(const std::vector<std::string>& named, bool& anyUnknown) {
    std::vector<std::string> channels = named.empty() ? ChannelsSetting() : named;
    if (channels.empty()) return ChannelsWithCacheFiles();
    return KnownChannelKeys(channels, anyUnknown);
}

}  // namespace cli
