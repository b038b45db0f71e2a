#include "xmltv/channel_id.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <set>

namespace {

using Names = std::vector<xmltv::ChannelName>;

TEST(ChannelIdLabels, KeysFoldToLowerCaseAscii) {
    struct Row {
        const char* key;
        const char* label;
    };
    const Row rows[] = {
        {"TV2", "tv2"},
        {"DR1", "dr1"},
        {"TV2ØST", "tv2oest"},
        {"TV2 ØST", "tv2oest"},
        {"ÆRØ TV", "aeroetv"},
        {"KANAL Å", "kanalaa"},
        {"æøå", "aeoeaa"},
        {"TV3+", "tv3plus"},
        {"DR2+1", "dr2plus1"},
        {"TV 2/NEWS", "tv2news"},
        {"TV2-CHARLIE", "tv2-charlie"},
        {"-TV2-", "tv2"},
        {"--", ""},
        {"CANAL É", "canale"},
        {"MÜNCHEN TV", "munchentv"},
        {"SÜD ÑÇ", "sudnc"},
        {"ÞÐß", "thdss"},
        {"Œuvre", "oeuvre"},
        {"ŠŽŸ", "szy"},
        {"ÀÁÂÃÄ", "aaaaa"},
        {"ÌÍÎÏ ÒÓÔÕÖ ÙÚÛÜ Ý", "iiiiooooouuuuy"},
        {"TV.DK", "tvdk"},
        {"?*:\\", ""},
        {"€ £ © ½", ""},
        {"", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        EXPECT_EQ(xmltv::FoldToLabel(row.key), row.label);
    }
}

TEST(ChannelIds, OneDomainLikeIdPerChannelAndAnEmptyFoldUsesTheListingId) {
    EXPECT_EQ(xmltv::ChannelIds({{"TV2", "1"}, {"TV2ØST", "8"}, {"TV3+", "12"}, {"???", "31"}, {"", ""}}),
              (std::vector<std::string>{"tv2.dk", "tv2oest.dk", "tv3plus.dk", "kanal31.dk", "kanal.dk"}));
    EXPECT_TRUE(xmltv::ChannelIds({}).empty());
}

TEST(ChannelIds, CollisionsGetDistinctIdsThatDoNotDependOnTheOrder) {
    struct Row {
        const char* name;
        Names channels;
        std::vector<std::string> ids;
    };
    const Row rows[] = {
        {"the key that spells its label keeps it", {{"TV 2", "1"}, {"TV2", "2"}}, {"tv2-2.dk", "tv2.dk"}},
        {"Ø and OE", {{"TV2ØST", "8"}, {"TV2OEST", "9"}}, {"tv2oest-2.dk", "tv2oest.dk"}},
        {"else byte order of the keys",
         {{"TV2/", "1"}, {"TV 2", "2"}, {"TV.2", "3"}},
         {"tv2-3.dk", "tv2.dk", "tv2-2.dk"}},
        {"a suffix skips a taken id",
         {{"TV 2", "1"}, {"TV2", "2"}, {"TV2-2", "3"}},
         {"tv2-3.dk", "tv2.dk", "tv2-2.dk"}},
        {"an empty fold against a real key", {{"KANAL5", "6"}, {"???", "5"}}, {"kanal5.dk", "kanal5-2.dk"}},
        {"the same key twice, listing ids apart", {{"TV2", "7"}, {"TV2", "1"}}, {"tv2-2.dk", "tv2.dk"}},
        {"the very same channel twice", {{"TV2", "1"}, {"TV2", "1"}}, {"tv2.dk", "tv2-2.dk"}},
    };
    const std::regex domainLike("[-a-z0-9]+(\\.[-a-z0-9]+)+");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> ids = xmltv::ChannelIds(row.channels);
        EXPECT_EQ(ids, row.ids);
        EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), ids.size());
        for (const std::string& id : ids) EXPECT_TRUE(std::regex_match(id, domainLike)) << id;

        // Every order of the same channels gives each channel the same id
        // (two entries of the very same channel may swap theirs).
        auto hasTwin = [&](size_t i) {
            for (size_t j = 0; j < row.channels.size(); ++j)
                if (j != i && row.channels[j].channelKey == row.channels[i].channelKey &&
                    row.channels[j].listingId == row.channels[i].listingId)
                    return true;
            return false;
        };
        std::vector<size_t> order(row.channels.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = i;
        while (std::next_permutation(order.begin(), order.end())) {
            Names shuffled;
            for (size_t i : order) shuffled.push_back(row.channels[i]);
            std::vector<std::string> shuffledIds = xmltv::ChannelIds(shuffled);
            for (size_t n = 0; n < order.size(); ++n)
                if (!hasTwin(order[n])) {
                    EXPECT_EQ(shuffledIds[n], ids[order[n]]) << row.channels[order[n]].channelKey;
                }
        }
    }
}

TEST(ChannelIds, AChannelKeepsItsIdWhenOthersWithOtherLabelsComeAndGo) {
    std::vector<std::string> alone = xmltv::ChannelIds({{"TV2ØST", "8"}});
    std::vector<std::string> withOthers = xmltv::ChannelIds({{"DR1", "3"}, {"TV2ØST", "8"}, {"TV3+", "12"}});
    EXPECT_EQ(alone[0], withOthers[1]);
}

}  // namespace
