// The log file "Sendora.log" in the host's folder.
#pragma once

#include <string>

namespace shell {

// Appends `entry` and CR LF to the log file; a file that cannot be opened
// or written loses the entry silently. Does not test the log level.
void WRITETOLOG(const std::string& entry);

// "[HH:MM:SS DD/MM]" of the current local time.
std::string TimeStamp();

// Gates on the loaded log level, compared as texts.
bool LogLevel1AndAbove();
bool LogLevelExactly1();
bool LogLevel2AndAbove();

}  // namespace shell
