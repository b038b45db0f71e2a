#include "platform/process.h"

#include "text/text.h"

namespace platform {

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) arguments.push_back(text::Utf8ToCp1252(argv[i]));
    return arguments;
}

void PrepareCommandProcess() {}

}  // namespace platform
