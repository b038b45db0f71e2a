// Milliseconds since Windows started, as a count that does not wrap, on
// every Windows the library loads on (XP has only the 32-bit count).
#pragma once

#include <cstdint>

namespace platform::win32 {

// GetTickCount64 where Windows has it (Vista and later), else
// ExtendedTickCount. Never fails.
std::uint64_t TickCount64();

// The 32-bit GetTickCount carried on past its wrap at 49.7 days: the count
// of the first call is the starting point, and the calls must come less
// than 24.8 days apart. Safe to call from any thread.
std::uint64_t ExtendedTickCount();

// The 64-bit count that the 32-bit reading `tick` stands for, given `last`,
// an earlier 64-bit count less than 24.8 days away from it: `tick` is taken
// as that far ahead of `last`, or behind it when it was read a little
// earlier on another thread.
std::uint64_t ExtendTickCount(std::uint64_t last, std::uint32_t tick);

}  // namespace platform::win32
