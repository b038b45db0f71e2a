#include "meters/instance_cache.h"

#include <gtest/gtest.h>

#include "guide/guide_text_table.h"
#include "meters/meter_functions.h"
#include "tests/meters/meter_test_support.h"

namespace {

using namespace meters_test;

class InstanceNumbers : public MeterTest {};

TEST_F(InstanceNumbers, OnlyTheLow16BitsCountReadAsASignedNumber) {
    EXPECT_EQ(&meters::InstanceAt(65536 + 3), &meters::InstanceAt(3));
    EXPECT_EQ(&meters::InstanceAt(65535), &meters::InstanceAt(-1));
    EXPECT_EQ(&meters::InstanceAt(32768), &meters::InstanceAt(-32768));
    EXPECT_NE(&meters::InstanceAt(999), &meters::InstanceAt(1000));
    EXPECT_NE(&meters::InstanceAt(-1), &meters::InstanceAt(1));
}

TEST_F(InstanceNumbers, EachNumberKeepsItsOwnAnswerWhileOthersAreEvaluated) {
    struct Row {
        int32_t number;
        const char* kanal;
    };
    const Row rows[] = {{3, "TV2"}, {999, "DR1"}, {1000, "DR2"}, {32767, "TV3"}, {-32768, "KANAL5"}};
    std::vector<const std::string*> answers;
    for (const Row& row : rows) answers.push_back(&meters::ChannelIcon(row.number, row.kanal, "rund"));
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].number);
        EXPECT_NE(answers[i]->find(std::string(rows[i].kanal) + ".png"), std::string::npos) << *answers[i];
    }
    // 65536 + 3 is entry 3: the same parameters find its answer fresh.
    int reads = fake::RegistryReads();
    EXPECT_EQ(&meters::ChannelIcon(65536 + 3, "TV2", "rund"), answers[0]);
    EXPECT_EQ(fake::RegistryReads(), reads);
}

TEST_F(InstanceNumbers, ANewLoadEmptiesEveryEntry) {
    meters::ChannelIcon(1000, "DR1", "rund");
    guide::SetGuideText(1, "x");
    load::RunLoadSequence();
    EXPECT_EQ(meters::InstanceAt(1000).LastResult, "");
    EXPECT_EQ(meters::InstanceAt(1000).LastKanal, "");
    EXPECT_EQ(guide::GuideTextAt(1), "");
}

}  // namespace
