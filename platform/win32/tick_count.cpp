#include "platform/win32/tick_count.h"

#include <windows.h>

#include <atomic>

namespace platform::win32 {
namespace {

using TickCount64Function = ULONGLONG(WINAPI*)();

// Looked up once, at the first call. No function-local static: its guard
// would take a winpthreads lock, and winpthreads' timed waits call back into
// TickCount64 (see xp_imports.cpp).
std::atomic<bool> systemLookedUp{false};
std::atomic<TickCount64Function> systemTickCount64{nullptr};

TickCount64Function SystemTickCount64() {
    if (!systemLookedUp.load(std::memory_order_acquire)) {
        HMODULE kernel = GetModuleHandleA("kernel32.dll");
        FARPROC found = kernel ? GetProcAddress(kernel, "GetTickCount64") : nullptr;
        systemTickCount64.store(reinterpret_cast<TickCount64Function>(reinterpret_cast<void*>(found)),
                                std::memory_order_relaxed);
        systemLookedUp.store(true, std::memory_order_release);
    }
    return systemTickCount64.load(std::memory_order_relaxed);
}

// The last count ExtendedTickCount gave; 0 before its first call.
std::atomic<std::uint64_t> lastExtended{0};

}  // namespace

std::uint64_t ExtendTickCount(std::uint64_t last, std::uint32_t tick) {
    // The 32-bit difference read as signed: ahead up to 2^31 - 1 ms, behind
    // down to -2^31 ms, right across the wrap of the 32-bit count.
    auto ahead = static_cast<std::int32_t>(tick - static_cast<std::uint32_t>(last));
    return last + static_cast<std::uint64_t>(static_cast<std::int64_t>(ahead));
}

std::uint64_t ExtendedTickCount() {
    std::uint32_t tick = GetTickCount();
    std::uint64_t last = lastExtended.load();
    for (;;) {
        std::uint64_t now = last == 0 ? tick : ExtendTickCount(last, tick);
        // A reading older than the one stored moves nothing forward.
        if (now <= last || lastExtended.compare_exchange_weak(last, now)) return now;
    }
}

std::uint64_t TickCount64() {
    if (TickCount64Function system = SystemTickCount64()) return system();
    return ExtendedTickCount();
}

}  // namespace platform::win32
