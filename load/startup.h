// What the plug-in prepares when it is loaded: the in-memory tables, the
// folder paths, the loaded log level and the program-ID table.
#pragma once

namespace load {

// Whether a load writes the log's load entry: the library does when the
// host loads it; the command, which is no load of the library, does not.
enum class LoadEntry { Written, Omitted };

// The whole load sequence: tables, paths, log level, program-ID table, and
// the load entry unless omitted. The library runs it at process attach, the
// command at its start.
void RunLoadSequence(LoadEntry loadEntry = LoadEntry::Written);

// Paths, log level and program-ID table (steps 2 to 4 of the load). Returns 0.
int SENDORASTARTUP();

}  // namespace load
