#include "core/log.h"

#include "core/paths.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "text/text.h"

namespace core {
namespace {

std::string loadedLogLevel;

}  // namespace

void WRITETOLOG(const std::string& entry) { platform::AppendToFile(Paths().LogFile, entry + "\r\n"); }

// A text from outside (a page's day text, a meter's channel name) could hold
// a line break and so add an entry of its own choosing.
void WriteLogEntry(const std::string& entry) { WRITETOLOG(text::BlankControls(entry)); }

std::string TimeStamp() {
    platform::LocalTime now = platform::Now();
    return "[" + text::TwoDigits(now.hour) + ":" + text::TwoDigits(now.minute) + ":" +
           text::TwoDigits(now.second) + " " + text::TwoDigits(now.day) + "/" +
           text::TwoDigits(now.month) + "]";
}

const std::string& LoadedLogLevel() { return loadedLogLevel; }
void SetLoadedLogLevel(const std::string& level) { loadedLogLevel = level; }

bool LogLevel1AndAbove() { return text::Compare(loadedLogLevel, "1") >= 0; }
bool LogLevelExactly1() { return loadedLogLevel == "1"; }
bool LogLevel2AndAbove() { return text::Compare(loadedLogLevel, "2") >= 0; }

}  // namespace core
