// Process service for the command: its arguments as texts of the program,
// and what its process needs before the other services work.
#pragma once

#include <string>
#include <vector>

namespace platform {

// The arguments after the program's name, in the program's single-byte
// code page: on POSIX the UTF-8 arguments as Windows-1252 (characters it
// lacks as "?"); on Windows the wide command line in the ANSI code page,
// whatever the narrow `argv` made of it.
std::vector<std::string> CommandLineArguments(int argc, char** argv);

// Prepares the process as a host prepares it for the library: on Windows,
// COM on this thread, which the HTTP request object needs. Called once,
// before any other service.
void PrepareCommandProcess();

}  // namespace platform
