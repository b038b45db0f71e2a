// `sendora`: the Sendora meters as a command, over the same core as the library.
#include "cli/danish_clock.h"
#include "cli/run.h"
#include "platform/clock.h"
#include "platform/process.h"

int main(int argc, char** argv) {
    platform::PrepareCommandProcess();
    // The listings are in Denmark's time: so is every clock reading of the
    // command, whatever the machine's zone (the library keeps the host's).
    platform::SetLocalClock(cli::DanishNow);
    return cli::Run(platform::CommandLineArguments(argc, argv));
}
