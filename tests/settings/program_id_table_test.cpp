#include "settings/program_id_table.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/fake/fakes.h"
#include "settings/settings_store.h"

namespace {

using settings::ProgramIdKey;

class ProgramIds : public ::testing::Test {
protected:
    void SetUp() override {
        fake::Reset();
        settings::WriteProgramIdTable();
    }
};

TEST_F(ProgramIds, TheBuiltInTableHas67DistinctRowsInTheirOrder) {
    std::set<std::string_view> keys;
    for (const auto& row : settings::ProgramIdTable) keys.insert(row.channelKey);
    EXPECT_EQ(keys.size(), 67u);
    EXPECT_EQ(settings::ProgramIdTable.front().channelKey, "TV2");
    EXPECT_EQ(settings::ProgramIdTable[29].channelKey, "ÅLBORGKRISTNETV");
    EXPECT_EQ(settings::ProgramIdTable[30].channelKey, "TV1SVERIGE");
    EXPECT_EQ(settings::ProgramIdTable.back().channelKey, "TV5");
    EXPECT_EQ(fake::RegistryValueCount(ProgramIdKey), 67);
    EXPECT_EQ(fake::RegistryWrites(), 67);
}

TEST_F(ProgramIds, LookupMatchesNamesWithoutLetterCaseButWithBlanks) {
    struct Row { const char* key; const char* expected; };
    const Row rows[] = {
        {"DR2", "4"}, {"KANAL 5", "999"}, {"TVDKårhus", "105"}, {"TV2øST", "23"},
        {"tv2", "1"}, {"TV2 ØST", "999"}, {"TV2CHARLIE", "152"}, {"", "999"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        EXPECT_EQ(settings::GetProgramID(row.key), row.expected);
    }
}

TEST_F(ProgramIds, UserRowsAreFoundAndReturnedUnchanged) {
    fake::RegistrySet(ProgramIdKey, "MINKANAL", "77");
    fake::RegistrySet(ProgramIdKey, "SKÆV", " 12x");
    fake::RegistrySet(ProgramIdKey, "TV2", "");
    EXPECT_EQ(settings::GetProgramID("MINKANAL"), "77");
    EXPECT_EQ(settings::GetProgramID("SKÆV"), " 12x");
    EXPECT_EQ(settings::GetProgramID("TV2"), "999");
}

TEST_F(ProgramIds, StoredRowsAreTheBuiltInOnesThenTheUsersInTheStoresOrder) {
    fake::RegistrySet(ProgramIdKey, "dr1", "77");  // a built-in row changed by hand keeps its spelling
    fake::RegistrySet(ProgramIdKey, "MinKanal", "300");
    fake::RegistrySet(ProgramIdKey, "TOMKANAL", "");
    std::vector<settings::StoredProgramId> rows = settings::StoredProgramIds();
    ASSERT_EQ(rows.size(), 68u);
    for (size_t i = 0; i < settings::ProgramIdTable.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i].channelKey, settings::ProgramIdTable[i].channelKey);
        EXPECT_EQ(rows[i].listingId, i == 3 ? "77" : settings::ProgramIdTable[i].listingId);
    }
    EXPECT_EQ(rows.back().channelKey, "MinKanal");
    EXPECT_EQ(rows.back().listingId, "300");
}

TEST(ProgramIdsStored, BuiltInRowsComeFirstWhateverOrderTheStoreListsThemIn) {
    fake::Reset();
    fake::RegistrySet(ProgramIdKey, "ZZZ", "301");
    fake::RegistrySet(ProgramIdKey, "tv5", "69");  // built in, the last row
    fake::RegistrySet(ProgramIdKey, "AAA", "300");
    fake::RegistrySet(ProgramIdKey, "TV2", "1");
    std::vector<settings::StoredProgramId> rows = settings::StoredProgramIds();
    std::vector<std::string> keys;
    for (const auto& row : rows) keys.push_back(row.channelKey);
    EXPECT_EQ(keys, (std::vector<std::string>{"TV2", "tv5", "ZZZ", "AAA"}));
}

TEST(ProgramIdsMissing, WithoutTheKeyEveryLookupGives999) {
    fake::Reset();
    EXPECT_EQ(settings::GetProgramID("DR1"), "999");
    EXPECT_TRUE(settings::StoredProgramIds().empty());
}

}  // namespace

namespace {

TEST(ListingIdNumber, LeadingNumberOrZero) {
    struct Row { const char* id; int expected; };
    const Row rows[] = {{"22", 22}, {"00001", 1}, {"abc", 0}, {"-1", -1}, {"1000", 1000}, {" 7", 7}, {"", 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        EXPECT_EQ(settings::ListingIdNumber(row.id), row.expected);
    }
}

}  // namespace
