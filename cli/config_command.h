// The commands over the settings store: the program-ID table and the
// settings.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/arguments.h"

namespace cli {

// Prints every stored row of the program-ID table: channel, a tab, listing id.
int RunChannels(const Arguments& arguments);

// Lists, prints or sets settings; see HelpText(Command::Config).
int RunConfig(const Arguments& arguments);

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
