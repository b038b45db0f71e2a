// `sendora config`: the settings, listed, shown or set; and the names
// the other subcommands read them by.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace cli {

// A setting the command knows, by the name the user typed.
struct SettingName {
    std::string name;  // as the table spells it
    bool hostValue;    // under the host's key (ProxyUsername, ProxyPassword)
};

// The setting of `typed` in any letter case (as the store matches names):
// one of the settings table, the 22 categories, ProxyUsername or
// ProxyPassword; nothing for any other name.
std::optional<SettingName> FindSetting(const std::string& typed);

// The command's own setting "Channels" (the library never reads it): the
// channels `guide` and `find` show when none is named, "DR1,DR2,TV2", as a
// list without blanks around the names and without empty ones.
std::vector<std::string> ChannelsSetting();

}  // namespace cli
