// The systemd user units that run `sendora remind check` every minute.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/user_services.h"

namespace cli {

inline constexpr const char* ReminderTimerName = "sendora-remind.timer";
inline constexpr const char* ReminderServiceName = "sendora-remind.service";

// `text` as one quoted word of a unit file: in double quotes with "\" and
// '"' escaped and "%" as "%%" (a specifier otherwise). A "$" stays: the
// program's word of a command line and an Environment= assignment take no
// variables. Nothing for a text with a control character, which a unit
// line cannot hold.
std::optional<std::string> UnitFileWord(std::string_view text);

// The service that runs the program's `remind check` once, with the
// variables that chose its folders; nothing when the program's path or a
// variable cannot be written in a unit file.
std::optional<std::string> ReminderServiceUnit(const platform::UserServices& services);

// The timer that starts the service every minute, the minutes missed while
// the machine was off or asleep made up at once (Persistent=true).
std::string ReminderTimerUnit();

}  // namespace cli
