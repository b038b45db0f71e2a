// Test doubles of the platform services, with the knobs the tests turn.
//
// The registry is in memory and matches value and key names without regard
// to letter case, as Windows does (Danish letters included). Files are real
// files in the native tests (files_disk.cpp) and live in memory in the fuzz
// targets (files_memory.cpp, see memory_files.h); a backslash in a path
// stands for the folder separator. Every double can be made to fail its Nth
// operation, once or from then on.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/http.h"
#include "platform/notify.h"
#include "platform/user_services.h"

namespace fake {

// Back to a clean state: empty registry, clock at 2024-10-18 (a Friday)
// 12:00:00.000, no scripted HTTP answers, no failures armed, counters 0.
void Reset();

// Registry.
bool RegistryHas(const std::string& keyPath, const std::string& name);
std::string RegistryValue(const std::string& keyPath, const std::string& name);
void RegistrySet(const std::string& keyPath, const std::string& name, const std::string& data);
void RegistryDelete(const std::string& keyPath, const std::string& name);
int RegistryValueCount(const std::string& keyPath);
int RegistryReads();
int RegistryWrites();
// The Nth write from now (1 = the next) fails; with `fromThenOn` every later
// one fails too.
void FailRegistryWrite(int nth, bool fromThenOn = false);
// From MarkRegistry on, the double notes each value before its first
// change; RollBackRegistry puts those values back (and removes the ones
// that were missing), so that a fuzz target undoes only what one input did.
void MarkRegistry();
void RollBackRegistry();

// One transfer as the double saw it, in order of start.
struct TransferRecord {
    std::string url;
    uint64_t startedAt = 0;  // steady milliseconds
    uint64_t endedAt = 0;    // 0 while under way
    bool aborted = false;    // released before it ended
};

// Clock.
void SetNow(const platform::LocalTime& now);
// Sets the time of day, keeping the date.
void SetTimeOfDay(int hour, int minute, int second, int millisecond = 0);
int ClockReads();
// The steady clock starts at 1,000,000 ms and moves only when a test moves
// it or a wait for transfers passes (at once: the time is simulated).
uint64_t SteadyNow();
void AdvanceSteadyClock(uint64_t milliseconds);
// With `follows`, the wall clock moves with the steady clock too, across
// midnight into the next date.
void WallClockFollowsWaits(bool follows);

// Host process.
void SetHostExecutablePath(const std::string& path);

// HTTP: each GET is recorded when it starts and answered by the responder
// (empty text when none is set), which is asked at the start. The delay
// says how many steady milliseconds later the transfer ends (at once when
// none is set; a negative delay: never on its own).
void SetHttpResponder(std::function<std::string(const platform::HttpGet&)> responder);
void SetHttpDelay(std::function<int64_t(const platform::HttpGet&)> delay);
// Why a transfer failed, asked at its start (kind None when none is set).
void SetHttpFailure(std::function<platform::HttpFailure(const platform::HttpGet&)> failure);
// Called at each poll of a transfer under way, as the request object's poll
// dispatches the host's messages: a test's stand-in for a message handler.
// A poll made inside the hook does not call it again.
void SetHttpPollHook(std::function<void()> hook);
// The Nth start of a transfer, or the Nth read of an ended transfer's page,
// from now on (1 = the next) throws std::bad_alloc; with `fromThenOn`
// every later one too.
enum class HttpStep { Start, Text };
void ThrowBadAllocAt(HttpStep step, int nth, bool fromThenOn = false);
const std::vector<platform::HttpGet>& HttpRequests();
const std::vector<TransferRecord>& Transfers();
int TransfersUnderWay();
void ForgetHttpRequests();
// Forgets the transfer records, when no transfer is under way.
void ForgetTransfers();

// Files: the Nth replace or append from now fails.
void FailFileWrite(int nth, bool fromThenOn = false);
int FileReads();

// The settings store's problem text (empty: none).
void SetSettingsStoreProblem(const std::string& problem);

// FolderRefusal answers `why` for `folder` (as LocateFolders names it).
void RefuseFolder(const std::string& folder, const std::string& why);

// What the command wrote to its standard output and error.
const std::string& StandardOutput();
// What StandardOutputTerminal answers (a pipe of no width after Reset).
void SetStandardOutputTerminal(bool terminal, int columns, bool noColour = false);
const std::string& StandardError();
// What standard input holds, as from a pipe: ReadHiddenLine takes it line
// by line, in the program's code page as given (no conversion).
void SetStandardInput(const std::string& input);
// Whether ReadHiddenLine says its line was in the code page whole (as
// typed on a terminal that could give characters the code page lacks).
void SetHiddenLineExact(bool exact);

// Notifications: what ShowNotification answers (NoBus after Reset), and
// every notification it was given, shown or not.
void SetNotifyOutcome(platform::NotifyOutcome outcome);
const std::vector<platform::Notification>& Notifications();

// What LocateUserServices answers (all empty after Reset).
void SetUserServices(const platform::UserServices& services);

// A fresh, empty temporary folder for one test, in the native form (with
// '/'); the folder is removed by the next Reset. In memory it is a folder
// of the file double under "/memory".
std::string MakeTempFolder();

}  // namespace fake
