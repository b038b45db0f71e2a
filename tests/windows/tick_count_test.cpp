// The tick count that stands in for GetTickCount64 in the library: the
// arithmetic that carries the 32-bit count past its wrap, and both ways of
// reading it against the system's own counts.
#include "platform/win32/tick_count.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>

namespace {

using platform::win32::ExtendTickCount;

TEST(ExtendTickCount, CarriesTheCountAcrossTheWrapOfItsLow32Bits) {
    struct Row {
        const char* name;
        std::uint64_t last;
        std::uint32_t tick;
        std::uint64_t expected;
    };
    const Row rows[] = {
        {"same reading", 0x1234, 0x1234, 0x1234},
        {"a little later", 0x1000, 0x1500, 0x1500},
        {"later, in a later wrap", 0x3'0000'1000, 0x0000'2000, 0x3'0000'2000},
        {"across the wrap", 0xFFFF'FF00, 0x0000'0100, 0x1'0000'0100},
        {"across the second wrap", 0x1'FFFF'FFF0, 0x0000'0005, 0x2'0000'0005},
        {"24.8 days later, the farthest ahead", 0x1'0000'0000, 0x7FFF'FFFF, 0x1'7FFF'FFFF},
        {"read a little earlier on another thread", 0x1'0000'0500, 0x0000'0400, 0x1'0000'0400},
        {"read earlier, before the wrap", 0x1'0000'0010, 0xFFFF'FFF0, 0x0'FFFF'FFF0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ExtendTickCount(row.last, row.tick), row.expected);
    }
}

// The low 32 bits of `count`, read between the GetTickCount readings
// `before` and `after`, lie between them (the difference arithmetic holds
// across a wrap).
void ExpectBetween(std::uint64_t count, DWORD before, DWORD after) {
    DWORD low = static_cast<DWORD>(count);
    EXPECT_LE(low - before, after - before) << count;
}

TEST(TickCount64, IsTheSystemsCountWhereWindowsHasIt) {
    using TickCount64Function = ULONGLONG(WINAPI*)();
    auto system = reinterpret_cast<TickCount64Function>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetTickCount64")));
    ASSERT_NE(system, nullptr);  // Wine, like Windows since Vista, has it
    ULONGLONG before = system();
    std::uint64_t count = platform::win32::TickCount64();
    ULONGLONG after = system();
    EXPECT_LE(before, count);
    EXPECT_LE(count, after);
}

TEST(TickCount64, TheExtendedCountFollowsGetTickCountAndNeverGoesBack) {
    std::uint64_t previous = 0;
    for (int i = 0; i < 5; ++i) {
        DWORD before = GetTickCount();
        std::uint64_t count = platform::win32::ExtendedTickCount();
        DWORD after = GetTickCount();
        ExpectBetween(count, before, after);
        EXPECT_GE(count, previous);
        previous = count;
        Sleep(20);
    }
    // It starts from the 32-bit count of its first call: no wrap is made up.
    EXPECT_LE(previous, 0xFFFF'FFFFull + 1);
}

}  // namespace
