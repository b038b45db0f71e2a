#include "guide/run_bound.h"

#include <algorithm>
#include <set>

#include "platform/clock.h"

namespace guide {
namespace {

// Every piece of the module's state.
struct RunBoundState {
    bool bounded = false;
    uint64_t deadline = 0;
    std::set<std::string> triedTargets;
    std::vector<std::string> leftOut;
};

RunBoundState& State() {
    static RunBoundState state;
    return state;
}

}  // namespace

void BoundRun(uint64_t deadline) {
    RunBoundState& state = State();
    state = RunBoundState{};
    state.bounded = true;
    state.deadline = deadline;
}

int64_t RunMillisecondsLeft() {
    const RunBoundState& state = State();
    if (!state.bounded) return -1;
    uint64_t now = platform::SteadyMilliseconds();
    return now >= state.deadline ? 0 : static_cast<int64_t>(state.deadline - now);
}

RunTry TakeRunTry(const std::string& channel, const std::string& target) {
    RunBoundState& state = State();
    if (!state.bounded) return RunTry::Start;
    if (state.triedTargets.count(target) != 0) return RunTry::Tried;
    if (RunMillisecondsLeft() == 0) {
        NoteLeftOut(channel);
        return RunTry::TooLate;
    }
    state.triedTargets.insert(target);
    return RunTry::Start;
}

void NoteLeftOut(const std::string& channel) {
    std::vector<std::string>& leftOut = State().leftOut;
    if (std::find(leftOut.begin(), leftOut.end(), channel) == leftOut.end()) leftOut.push_back(channel);
}

const std::vector<std::string>& LeftOutChannels() { return State().leftOut; }

}  // namespace guide
