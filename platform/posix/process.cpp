#include "platform/process.h"

#include <sys/prctl.h>

#include "text/text.h"

namespace platform {

std::vector<CommandArgument> CommandLineArguments(int argc, char** argv) {
    std::vector<CommandArgument> arguments;
    for (int i = 1; i < argc; ++i) {
        std::string text = text::Utf8ToCp1252(argv[i]);
        bool exact = text::Cp1252ToUtf8(text) == argv[i];
        arguments.push_back({std::move(text), argv[i], exact});
    }
    return arguments;
}

// No core dump and no debugger of another process of the user's reads the
// memory, where the proxy password stands while a fetch uses it.
void PrepareCommandProcess() { prctl(PR_SET_DUMPABLE, 0, 0, 0, 0); }

}  // namespace platform
