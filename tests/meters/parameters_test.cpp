/*
 * Tables of raw option texts and expected results fix how a channel text becomes a lookup key and
 * a number text an integer, without a fixture or a loaded plug-in.
 */
#include "meters/parameters.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

TEST(Parameters, TheChannelKeyUpperCasesAsciiTrimsBlanksAndDefaultsToTv2) {
    struct Row {
        const char* kanal;
        const char* name;
        const char* key;
    };
    // Blanks at the ends go, but a tab and an inner blank stay in the key. Name and key differ
    // just where nothing is left: "   " gives "" and "TV2".
    const Row rows[] = {
        {"", "", "TV2"},
        {"   ", "", "TV2"},
        {" dr1 ", "DR1", "DR1"},
        {"tv2øst", "TV2øST", "TV2øST"},
        {"\tdr1", "\tDR1", "\tDR1"},
        {"tv 2", "TV 2", "TV 2"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.kanal);
        EXPECT_EQ(meters::NormalisedName(row.kanal), row.name);
        EXPECT_EQ(meters::ChannelKey(row.kanal), row.key);
    }
}

TEST(Parameters, TheShowNumberIsTheLeadingNumberRoundedHalfToEven) {
    struct Row {
        const char* nummer;
        int32_t expected;
    };
    // 2147483648 is one past the range and stops at INT_MAX instead of wrapping to a negative
    // number.
    const Row rows[] = {
        {"", 0},
        {"0", 0},
        {" 0 ", 0},
        {"\t\n 1", 1},
        {"abc", 0},
        {"1.5", 2},
        {"2.5", 2},
        {"3abc", 3},
        {"-1", -1},
        {"1e1", 10},
        {"2147483647", INT_MAX},
        {"2147483648", INT_MAX},
        {"-99999999999", INT_MIN},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.nummer);
        EXPECT_EQ(meters::ShowNumber(row.nummer), row.expected);
    }
}

}  // namespace
