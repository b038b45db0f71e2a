// The log file "Sendora.log" and the log level loaded with the plug-in.
#pragma once

#include <string>

namespace core {

// Appends `entry` and CR LF to the log file; a file that cannot be opened
// or written loses the entry silently. Does not test the log level.
void WRITETOLOG(const std::string& entry);

// WRITETOLOG of an entry that holds texts from outside: its control
// characters (line breaks included) as blanks, so that it is one line.
void WriteLogEntry(const std::string& entry);

// "[HH:MM:SS DD/MM]" of the current local time.
std::string TimeStamp();

// The "Log" setting as read at load; every writer of a log line tests it.
const std::string& LoadedLogLevel();
void SetLoadedLogLevel(const std::string& level);

// Gates on the loaded log level, compared as texts.
bool LogLevel1AndAbove();
bool LogLevelExactly1();
bool LogLevel2AndAbove();

}  // namespace core
