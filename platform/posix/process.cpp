#include "platform/process.h"

#include "text/text.h"

namespace platform {

std::vector<CommandArgument> CommandLineArguments(int argc, char** argv) {
    std::vector<CommandArgument> arguments;
    for (int i = 1; i < argc; ++i) arguments.push_back({text::Utf8ToCp1252(argv[i]), argv[i]});
    return arguments;
}

void PrepareCommandProcess() {}

}  // namespace platform
