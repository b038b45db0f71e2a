// Where a user's files go on a POSIX system: SENDORA_HOME, or the XDG base
// folders under the home folder. Read from the environment at every call,
// so a change to it applies at once.
#pragma once

#include <string>

namespace platform::posix {

// $SENDORA_HOME ending with "/", or the empty text when it is unset or empty.
std::string SendoraHome();

// The folder named by the XDG variable `variable` when it holds an absolute
// path (the XDG rules ignore a relative one), otherwise the home folder with
// `fallbackUnderHome` ("/.config" and the like); ends with "/".
std::string XdgBaseFolder(const char* variable, const char* fallbackUnderHome);

}  // namespace platform::posix
