#include <gtest/gtest.h>

#include "core/paths.h"
#include "meters/meter_functions.h"
#include "settings/settings_store.h"
#include "tests/meters/meter_test_support.h"

namespace {

using namespace meters_test;

class ChannelIcon : public MeterTest {
protected:
    std::string Logo(const std::string& folder, const std::string& name, const std::string& listingId) {
        return core::Paths().IconFolder + folder + "\\" + name + ".png%lhttp://" +
               std::string(guide::ListingsHost()) + "/tv/?Periode=2&KanalID=" + listingId;
    }
};

TEST_F(ChannelIcon, NamesTheLogoOfTheShapeAndTheChannelPage) {
    const std::string formMessage = "I form skal du skrive \"RUND\" eller \"FIRKANT\"";
    struct Row {
        const char* kanal;
        const char* form;
        std::string expected;
    };
    const Row rows[] = {
        {" tv2 ", "rund", Logo("Round", "TV2", "1")},
        {"DR1", "Firkant ", Logo("Square", "DR1", "3")},
        {"tv2øst", " RUND", Logo("Round", "TV2øST", "23")},
        {"TV2", "Round", formMessage},
        {"TV2", "", formMessage},
        {"Ukendt", "Round", "Error GetProgramID"},  // the channel test comes first
        {"", "rund", "Error GetProgramID"},         // no default channel here
    };
    int instance = 1;
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.kanal) + "|" + row.form);
        EXPECT_EQ(meters::ChannelIcon(instance++, row.kanal, row.form), row.expected);
    }
}

TEST_F(ChannelIcon, EachEvaluationLooksTheChannelAndTheHostUpOnceAndTheErrorTextOnce) {
    int reads = fake::RegistryReads();
    meters::ChannelIcon(1, "TV2", "rund");
    EXPECT_EQ(fake::RegistryReads(), reads + 2);  // the channel's id, the ListingsHost setting
    fake::RegistrySet(settings::SettingsKey, "ErrorGetProgramID", "Kanalen findes ikke");
    reads = fake::RegistryReads();
    EXPECT_EQ(meters::ChannelIcon(2, "XYZ", "rund"), "Kanalen findes ikke");
    EXPECT_EQ(fake::RegistryReads(), reads + 2);
}

}  // namespace
