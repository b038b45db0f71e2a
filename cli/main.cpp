// `sendora`: the Sendora meters as a command, over the same core as the library.
#include "cli/run.h"
#include "platform/process.h"

int main(int argc, char** argv) {
    platform::PrepareCommandProcess();
    return cli::Run(platform::CommandLineArguments(argc, argv));
}
