#include "meters/freshness.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <new>

#include "guide/guide_text_table.h"
#include "meters/meter_functions.h"
#include "settings/settings_store.h"
#include "tests/meters/meter_test_support.h"

// Every allocation of this test program is counted, so that a test can show
// that a fresh meter call allocates nothing.
namespace {
long allocations = 0;
}
// Not inlined, so that the compiler does not pair malloc() and free() with
// new- and delete-expressions and warn about a mismatch.
[[gnu::noinline]] void* operator new(std::size_t size) {
    ++allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void* operator new[](std::size_t size) { return operator new(size); }
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace meters_test;

TEST(SecondsSinceMidnight, RoundsTheMillisecondsHalfToEven) {
    struct Row {
        int hour, minute, second, millisecond, expected;
    };
    const Row rows[] = {
        {0, 0, 0, 0, 0},   {0, 0, 0, 499, 0},      {0, 0, 0, 500, 0},        {0, 0, 0, 501, 1},
        {0, 0, 1, 500, 2}, {12, 34, 56, 0, 45296}, {23, 59, 59, 499, 86399}, {23, 59, 59, 500, 86400},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message()
                     << row.hour << ":" << row.minute << ":" << row.second << "." << row.millisecond);
        EXPECT_EQ(
            meters::SecondsSinceMidnight({2024, 1, 1, 1, row.hour, row.minute, row.second, row.millisecond}),
            row.expected);
    }
}

// Each meter function with fixed parameters, and a change of the world that
// a new evaluation would show in its answer.
struct MeterCase {
    const char* name;
    int limitSeconds;
    std::function<const std::string&()> call;
    std::function<void()> changeWorld;
};

void PutTitle(const std::string& title) { guide::SetGuideText(1, GuideText({{"06:00", "23:59", title}})); }

const MeterCase meterCases[] = {
    {"ProgramOverview", 60,
     []() -> const std::string& { return meters::ProgramOverview(1, "TV2", "0", "%program"); },
     [] { PutTitle("Ny"); }},
    {"Tooltip", 60, []() -> const std::string& { return meters::Tooltip(1, "TV2"); }, [] { PutTitle("Ny"); }},
    {"ChannelIcon", 3600, []() -> const std::string& { return meters::ChannelIcon(1, "TV2", "rund"); },
     [] { fake::RegistrySet(settings::ProgramIdKey, "TV2", "77"); }},
};

class Freshness : public MeterTest, public testing::WithParamInterface<MeterCase> {};

TEST_P(Freshness, AnAnswerStaysUntilItsLimitOrMidnightOrAClockSetBack) {
    const int limit = GetParam().limitSeconds;
    struct Timing {
        const char* name;
        platform::LocalTime first;
        platform::LocalTime second;
        bool fresh;
    };
    const platform::LocalTime noon = At(Friday, 12, 0, 0);
    auto later = [&](int seconds, int millisecond = 0) {
        return At(Friday, 12 + seconds / 3600, seconds / 60 % 60, seconds % 60, millisecond);
    };
    const Timing timings[] = {
        {"same second", noon, noon, true},
        {"limit - 1 s later", noon, later(limit - 1), true},
        {"limit - 0.501 s later", noon, later(limit - 1, 499), true},
        {"limit - 0.5 s later, rounded up to the limit", noon, later(limit - 1, 500), false},
        {"limit later", noon, later(limit), false},
        {"first call after midnight", At(Friday, 23, 59, 50), At(Saturday, 0, 0, 10), false},
        {"clock set back by a second", noon, At(Friday, 11, 59, 59), false},
    };
    for (const Timing& timing : timings) {
        SCOPED_TRACE(timing.name);
        Load("0");
        PutTitle("Gammel");
        fake::SetNow(timing.first);
        const std::string before = GetParam().call();
        GetParam().changeWorld();
        fake::SetNow(timing.second);
        const std::string& after = GetParam().call();
        if (timing.fresh)
            EXPECT_EQ(after, before);
        else
            EXPECT_NE(after, before);
    }
}

TEST_P(Freshness, AFreshCallReadsTheClockOnceAndTouchesNothingElse) {
    PutTitle("Gammel");
    const std::string& first = GetParam().call();
    fake::SetTimeOfDay(20, 15, 30);
    int clockReads = fake::ClockReads();
    int registryReads = fake::RegistryReads();
    int registryWrites = fake::RegistryWrites();
    int fileReads = fake::FileReads();
    size_t requests = fake::HttpRequests().size();
    long allocated = allocations;
    const std::string& second = GetParam().call();
    EXPECT_EQ(allocations, allocated);
    EXPECT_EQ(&second, &first);
    EXPECT_EQ(fake::ClockReads(), clockReads + 1);
    EXPECT_EQ(fake::RegistryReads(), registryReads);
    EXPECT_EQ(fake::RegistryWrites(), registryWrites);
    EXPECT_EQ(fake::FileReads(), fileReads);
    EXPECT_EQ(fake::HttpRequests().size(), requests);
}

INSTANTIATE_TEST_SUITE_P(MeterFunctions, Freshness, testing::ValuesIn(meterCases),
                         [](const testing::TestParamInfo<MeterCase>& info) { return info.param.name; });

class ComparedParameters : public MeterTest {};

TEST_F(ComparedParameters, KanalInOtherLetterCaseLooksTheChannelUpAgain) {
    guide::SetGuideText(1, GuideText({{"20:00", "21:00", "På TV2"}}));
    guide::SetGuideText(4, GuideText({{"20:00", "21:00", "På DR2"}}, "Fredag", "24:20", 4));
    EXPECT_EQ(meters::ProgramOverview(1, "tv2", "0", "%program"), "På TV2" + LinkSuffix(1));
    EXPECT_EQ(meters::Tooltip(2, "tv2"), "20:00 På TV2 ");
    fake::RegistrySet(settings::ProgramIdKey, "TV2", "4");
    fake::SetTimeOfDay(20, 15, 10);
    EXPECT_EQ(meters::ProgramOverview(1, "TV2", "0", "%program"), "På DR2" + LinkSuffix(4));
    EXPECT_EQ(meters::Tooltip(2, "TV2"), "20:00 På DR2 ");
    EXPECT_EQ(meters::InstanceAt(1).ProgramId, 4);
    EXPECT_EQ(meters::InstanceAt(2).ProgramId, 4);
}

TEST_F(ComparedParameters, OtherChangesComputeAnewButKeepTheProgramId) {
    guide::SetGuideText(1, GuideText({{"20:00", "21:00", "På TV2"}}));
    EXPECT_EQ(meters::ProgramOverview(1, "TV2", "0", "%program"), "På TV2" + LinkSuffix(1));
    fake::RegistrySet(settings::ProgramIdKey, "TV2", "4");
    fake::SetTimeOfDay(20, 15, 10);
    EXPECT_EQ(meters::ProgramOverview(1, "TV2", "0 ", "%program"), "På TV2" + LinkSuffix(1));
    EXPECT_EQ(meters::ProgramOverview(1, "TV2", "0 ", "%program %start"), "På TV2 20:00" + LinkSuffix(1));
    EXPECT_EQ(meters::InstanceAt(1).ProgramId, 1);
}

TEST_F(ComparedParameters, IkonComparesFormByteForByte) {
    const std::string first = meters::ChannelIcon(1, "TV2", "rund");
    fake::RegistrySet(settings::ProgramIdKey, "TV2", "77");
    fake::SetTimeOfDay(20, 30, 0);
    EXPECT_EQ(meters::ChannelIcon(1, "TV2", "rund"), first);
    EXPECT_NE(meters::ChannelIcon(1, "TV2", "RUND"), first);
    EXPECT_EQ(meters::InstanceAt(1).ProgramId, 0);  // "Ikon" keeps no program id
}

}  // namespace

namespace {

using namespace meters_test;

class NewEntries : public MeterTest {};

// A new entry holds time 0 and empty texts, the same as an evaluation at
// midnight with empty parameters; it must still be computed.
TEST_F(NewEntries, AFirstCallJustAfterMidnightWithEmptyParametersIsComputed) {
    guide::SetGuideText(1, GuideText({{"23:30", "00:45", "Nat-TV"}}, "Fredag", "00:45"));
    fake::SetNow(At(Saturday, 0, 0, 30));
    EXPECT_EQ(meters::ProgramOverview(7, "", "", "%program"), "Nat-TV" + LinkSuffix(1));
    EXPECT_EQ(meters::ChannelIcon(8, "", ""), "Error GetProgramID");
    EXPECT_EQ(meters::Tooltip(9, ""), "23:30 Nat-TV ");
}

}  // namespace
