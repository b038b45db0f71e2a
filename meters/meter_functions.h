// The three meter functions; each answer is the entry's LastResult.
#pragma once

#include <cstdint>
#include <string>

namespace meters {

const std::string& ProgramOverview(int32_t instanceNumber, const std::string& kanal,
                                   const std::string& nummer, const std::string& visning);
const std::string& ChannelIcon(int32_t instanceNumber, const std::string& kanal, const std::string& form);
const std::string& Tooltip(int32_t instanceNumber, const std::string& kanal);

}  // namespace meters
