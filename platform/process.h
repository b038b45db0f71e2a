// Process service for the command: its arguments as texts of the program,
// and what its process needs before the other services work.
#pragma once

#include <string>
#include <vector>

namespace platform {

// One argument of the command in its two forms.
struct CommandArgument {
    // In the program's single-byte code page, as every text inside it: on
    // POSIX the UTF-8 argument as Windows-1252 (characters it lacks as "?"),
    // on Windows the wide argument in the ANSI code page.
    std::string text;
    // As the file service takes a path: on POSIX the bytes as given, on
    // Windows the same as `text`.
    std::string path;
    // Whether `text` gives back the argument as given: false when the code
    // page lacks one of its characters (or, on POSIX, it is not UTF-8).
    bool exact = true;
};

// The arguments after the program's name. On Windows they come from the
// wide command line, whatever the narrow `argv` made of it.
std::vector<CommandArgument> CommandLineArguments(int argc, char** argv);

// Prepares the process as a host prepares it for the library: on Windows,
// COM on this thread, which the HTTP request object needs; on Linux, not
// dumpable (no core file, no other process of the user's reading its
// memory), as it may hold a password. Called once, before any other service.
void PrepareCommandProcess();

}  // namespace platform
