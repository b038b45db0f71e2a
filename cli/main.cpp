// `sendora`: the Sendora meters as a command, over the same core as the library.
#include "cli/danish_clock.h"
#include "cli/run.h"
#include "platform/clock.h"
#include "platform/process.h"

int main(int argc, char** argv) {
    platform::PrepareCommandProcess();
#if SENDORA_DANISH_CLOCK
    // The listings are in Denmark's time: so is every clock reading of the
    // command, whatever the machine's zone. sendora.exe keeps the local
    // clock, as the library beside it does, so that both answer alike.
    platform::SetLocalClock(cli::DanishNow);
    platform::SetLocalZone(cli::DanishTimeOf);
#endif
#ifdef SENDORA_RUN_SECONDS
    // A test build's shorter bound, so that its end-to-end runs against a
    // site that never finishes a page end soon.
    return cli::Run(platform::CommandLineArguments(argc, argv), uint64_t{SENDORA_RUN_SECONDS} * 1000);
#else
    return cli::Run(platform::CommandLineArguments(argc, argv));
#endif
}
