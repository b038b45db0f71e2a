#include "cli/saved_searches.h"

#include <gtest/gtest.h>

#include "platform/fake/fakes.h"
#include "settings/settings_store.h"

namespace {

TEST(SavedSearchValue, ReadsBackWhatItWroteWhateverTheTextHolds) {
    const cli::SavedSearch rows[] = {
        {0, "Bonder\xF8ven", {"DR1", "TV2"}, 10},  {0, "x\r\n[Sendora]\nChannels=DR1", {}, 1},
        {0, " blanks at its ends ", {"3+"}, 1440}, {0, "a;b,c=d%41\"'#\\", {"TV2\xD8ST"}, 5},
        {0, "\x80\x9F\x01\x7F", {}, 30},
    };
    for (const cli::SavedSearch& row : rows) {
        SCOPED_TRACE(row.text);
        std::string value = cli::EncodedSearch(row);
        // Nothing in the value that the settings file or the value's own
        // separators read: no line break, no blank at its ends, no "=" or "[".
        EXPECT_EQ(value.find_first_of("\r\n=[]\" "), std::string::npos) << value;
        std::optional<cli::SavedSearch> back = cli::DecodedSearch(value);
        ASSERT_TRUE(back) << value;
        EXPECT_EQ(*back, row);
    }
    EXPECT_EQ(cli::EncodedSearch({0, "Bonder\xF8ven ", {"DR1", "TV2"}, 10}), "10;DR1,TV2;Bonder\xF8ven%20");
}

TEST(SavedSearchValue, AValueItDidNotWriteIsNoSearch) {
    const char* rows[] = {
        "",            // removed
        "10;DR1",      // a piece missing
        "10;DR1;x;y",  // one too many
        "0;;x",        // no minutes
        "1441;;x",     // more than a day
        "ten;;x",      //
        "10;;",        // no text
        "10;DR1,;x",   // an empty channel
        "10;;%4",      // an escape cut short
        "10;;%zz",     //
        "10;;a b",     // a blank the encoding never leaves
    };
    for (const char* row : rows) {
        SCOPED_TRACE(row);
        EXPECT_FALSE(cli::DecodedSearch(row));
    }
}

class SavedSearchesTest : public ::testing::Test {
protected:
    void SetUp() override { fake::Reset(); }
};

TEST_F(SavedSearchesTest, SavedUnderTheLowestFreeNumberListedInOrderAndRemoved) {
    EXPECT_TRUE(cli::SavedSearches().empty());
    EXPECT_EQ(cli::SaveSearch({0, "a", {}, 10}), 1);
    EXPECT_EQ(cli::SaveSearch({0, "b", {"DR1"}, 20}), 2);
    EXPECT_EQ(cli::SaveSearch({0, "c", {}, 30}), 3);
    EXPECT_TRUE(cli::RemoveSearch(2));
    EXPECT_FALSE(cli::RemoveSearch(2));
    EXPECT_FALSE(cli::RemoveSearch(0));
    EXPECT_FALSE(cli::RemoveSearch(100));
    // The numbers of the others stay, and the free one is taken again.
    std::vector<cli::SavedSearch> left = cli::SavedSearches();
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0], (cli::SavedSearch{1, "a", {}, 10}));
    EXPECT_EQ(left[1], (cli::SavedSearch{3, "c", {}, 30}));
    EXPECT_EQ(cli::SaveSearch({0, "d", {}, 10}), 2);
    EXPECT_EQ(cli::SavedSearches()[1].text, "d");
}

TEST_F(SavedSearchesTest, OtherSettingsAndDamagedValuesAreLeftAlone) {
    fake::RegistrySet(settings::SettingsKey, "Channels", "DR1");
    fake::RegistrySet(settings::SettingsKey, "remind7", "5;;Vejret");  // any letter case
    fake::RegistrySet(settings::SettingsKey, "Remind8", "damaged");
    fake::RegistrySet(settings::SettingsKey, "Remind07", "5;;x");  // no name the store writes
    fake::RegistrySet(settings::SettingsKey, "Reminder", "5;;x");
    std::string hostile = "x\n[Sendora]\nChannels=TV2\nRemind9=1;;y";
    EXPECT_EQ(cli::SaveSearch({0, hostile, {}, 10}), 1);
    std::vector<cli::SavedSearch> searches = cli::SavedSearches();
    ASSERT_EQ(searches.size(), 2u);
    EXPECT_EQ(searches[0].text, hostile);
    EXPECT_EQ(searches[1], (cli::SavedSearch{7, "Vejret", {}, 5}));
    EXPECT_EQ(fake::RegistryValue(settings::SettingsKey, "Channels"), "DR1");
    EXPECT_FALSE(fake::RegistryHas(settings::SettingsKey, "Remind9"));
}

TEST_F(SavedSearchesTest, AFailedWriteOrAFullStoreSavesNothing) {
    fake::FailRegistryWrite(1);
    EXPECT_EQ(cli::SaveSearch({0, "a", {}, 10}), 0);
    EXPECT_TRUE(cli::SavedSearches().empty());
    // Longer than a setting holds.
    EXPECT_EQ(cli::SaveSearch({0, std::string(1000, ' '), {}, 10}), 0);
    for (int i = 1; i <= cli::MostSavedSearches; ++i)
        fake::RegistrySet(settings::SettingsKey, cli::SavedSearchName(i), "1;;x");
    EXPECT_EQ(cli::SaveSearch({0, "a", {}, 10}), 0);
}

}  // namespace
