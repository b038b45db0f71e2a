// The settable clock of the doubles (fake::SetNow and the steady clock that
// only moves when a test or a wait moves it). A program that measures the
// real clock links platform/posix/clock.cpp in place of this file.
#include "platform/clock.h"

#include "platform/fake/fake_state.h"

namespace platform {

using fake::detail::S;

LocalTime Now() {
    ++S().clockReads;
    return S().now;
}

uint64_t SteadyMilliseconds() { return S().steadyMilliseconds; }

}  // namespace platform
