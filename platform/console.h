// Console service: the command's output, UTF-8 wherever it goes.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Writes UTF-8 text to standard output or standard error: to a console
// through the console's own wide-character output where the platform has
// one, to a pipe or a file as the UTF-8 bytes.
void WriteStandardOutput(std::string_view utf8);
void WriteStandardError(std::string_view utf8);

// The terminal standard output writes to: whether it is one (a console on
// Windows); its width in columns, the COLUMNS variable's when that is a
// positive number, else the terminal's (0 when neither says); and whether
// no colour is wanted: the NO_COLOR variable set and not empty, or a
// Windows console that cannot show colour sequences.
struct TerminalOutput {
    bool terminal = false;
    int columns = 0;
    bool noColour = false;
};
TerminalOutput StandardOutputTerminal();

// Reads one line from standard input into `text` (without its line end), in
// the program's code page like the arguments. From a terminal it writes
// `prompt` (UTF-8) to standard error first and does not show what is typed;
// from a pipe or a file it reads the UTF-8 line as it comes. False when the
// input ends before anything was read. `exact`, when given, tells whether
// the code page holds every character of the line, so that `text` gives
// back what was typed.
bool ReadHiddenLine(std::string_view prompt, std::string& text, bool* exact = nullptr);

}  // namespace platform
