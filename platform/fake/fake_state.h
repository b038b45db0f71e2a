// The state the parts of the platform doubles share: the registry, the
// clock, HTTP and the console in fakes.cpp, the clock's platform functions
// in clock.cpp, and the file doubles (on disk or in memory), each of which
// keeps its own files and answers ResetFiles.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/fake/fakes.h"
#include "platform/http.h"
#include "platform/notify.h"
#include "platform/user_services.h"

namespace fake::detail {

struct Failure {
    int countdown = 0;  // 0: disarmed; 1: the next operation fails
    bool fromThenOn = false;
    bool failing = false;
    bool Next() {
        if (failing) return true;
        if (countdown == 0) return false;
        if (--countdown > 0) return false;
        if (fromThenOn) failing = true;
        return true;
    }
};

// A value as it was before the first change since MarkRegistry.
struct RegistryJournalEntry {
    std::string key;   // folded
    std::string name;  // folded
    std::optional<std::string> before;
};

struct State {
    std::unordered_map<std::string, std::unordered_map<std::string, std::string>>
        registry;  // folded key -> folded name -> data
    // folded key -> the names as first written, in the order they were made
    std::unordered_map<std::string, std::vector<std::string>> registryNames;
    int registryReads = 0;
    int registryWrites = 0;
    Failure registryFailure;
    bool journaling = false;
    std::vector<RegistryJournalEntry>
        journal;  // the first journalLength are in use; the rest keep their buffers
    size_t journalLength = 0;
    platform::LocalTime now;
    int clockReads = 0;
    std::string hostPath = "C:\\Host\\host.exe";
    std::function<std::string(const platform::HttpGet&)> responder;
    std::function<int64_t(const platform::HttpGet&)> delay;
    std::function<platform::HttpFailure(const platform::HttpGet&)> failure;
    platform::LocalTime (*localClock)() = nullptr;  // SetLocalClock's
    platform::LocalTime (*localZone)(const platform::LocalTime&) = nullptr;  // SetLocalZone's
    platform::TerminalOutput terminal;
    std::function<void()> pollHook;
    bool inPollHook = false;
    Failure startThrows;
    Failure textThrows;
    std::vector<platform::HttpGet> requests;
    std::vector<fake::TransferRecord> transfers;
    int transfersUnderWay = 0;
    uint64_t steadyMilliseconds = 1000000;
    bool wallClockFollowsWaits = false;
    std::string settingsProblem;
    std::unordered_map<std::string, std::string> folderRefusals;
    bool hiddenLineExact = true;
    int resets = 0;
    std::string standardOutput;
    std::string standardError;
    std::string standardInput;
    platform::NotifyOutcome notifyOutcome = platform::NotifyOutcome::NoBus;
    std::vector<platform::Notification> notifications;
    platform::UserServices userServices;
};

State& S();

// Each file double's own reset, called by fake::Reset: no files, no
// failures armed, counters 0.
void ResetFiles();

// A path with '/' for every backslash.
std::string NativePath(const std::string& path);

}  // namespace fake::detail
