// Console service: the command's output, UTF-8 wherever it goes.
#pragma once

#include <string_view>

namespace platform {

// Writes UTF-8 text to standard output or standard error: to a console
// through the console's own wide-character output where the platform has
// one, to a pipe or a file as the UTF-8 bytes.
void WriteStandardOutput(std::string_view utf8);
void WriteStandardError(std::string_view utf8);

}  // namespace platform
