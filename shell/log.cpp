#include "shell/log.h"

#include "platform/clock.h"
#include "platform/files.h"
#include "shell/startup.h"
#include "text/text.h"

namespace shell {

void WRITETOLOG(const std::string& entry) {
    platform::AppendToFile(Paths().HostFolder + "Sendora.log", entry + "\r\n");
}

std::string TimeStamp() {
    platform::LocalTime now = platform::Now();
    return "[" + text::TwoDigits(now.hour) + ":" + text::TwoDigits(now.minute) + ":" +
           text::TwoDigits(now.second) + " " + text::TwoDigits(now.day) + "/" +
           text::TwoDigits(now.month) + "]";
}

bool LogLevel1AndAbove() { return text::Compare(LoadedLogLevel(), "1") >= 0; }
bool LogLevelExactly1() { return LoadedLogLevel() == "1"; }
bool LogLevel2AndAbove() { return text::Compare(LoadedLogLevel(), "2") >= 0; }

}  // namespace shell
