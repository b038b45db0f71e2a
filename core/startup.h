// What the plug-in prepares when it is loaded: the in-memory tables, the
// folder paths, the loaded log level and the program-ID table.
#pragma once

namespace core {

// The whole load sequence: tables, paths, log level, program-ID table, load
// entry. The library runs it at process attach, the command at its start.
void RunLoadSequence();

// Paths, log level and program-ID table (steps 2 to 4 of the load). Returns 0.
int SENDORASTARTUP();

}  // namespace core
