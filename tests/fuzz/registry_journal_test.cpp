// Each fuzz input undoes its registry changes with the double's journal; an
// input that left a value or a name behind would change what later inputs
// find. After the roll-back the values and the listed names are those of
// the mark, whatever was changed, made, deleted or made again in between.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/fake/fakes.h"
#include "platform/registry.h"

namespace {

const std::string Key = "Software\\Sendora\\Test";

// What a reader finds: each name's value or none, and how many names the
// key lists.
struct Snapshot {
    std::vector<std::string> values;
    size_t listed = 0;
    bool operator==(const Snapshot&) const = default;
};

Snapshot Take() {
    Snapshot snapshot;
    for (const char* name : {"Film", "Sport", "B\xF8rn", "Ny"})
        snapshot.values.push_back(fake::RegistryHas(Key, name) ? "=" + fake::RegistryValue(Key, name) : "none");
    snapshot.listed = platform::RegistryValueNames(Key).size();
    return snapshot;
}

TEST(RegistryJournal, RollingBackRestoresTheValuesAndNamesOfTheMark) {
    struct Row {
        const char* name;
        void (*change)();
        bool seen = true;  // the change shows before the roll-back
    };
    const Row rows[] = {
        {"changed", [] { fake::RegistrySet(Key, "Film", "0"); }},
        {"changed twice in another case", [] {
             fake::RegistrySet(Key, "FILM", "0");
             fake::RegistrySet(Key, "film", "");
         }},
        {"made", [] { fake::RegistrySet(Key, "Ny", "x"); }},
        {"made and changed", [] {
             fake::RegistrySet(Key, "Ny", "x");
             fake::RegistrySet(Key, "NY", "y");
         }},
        {"deleted", [] { fake::RegistryDelete(Key, "Sport"); }},
        {"deleted and made again", [] {
             fake::RegistryDelete(Key, "Sport");
             fake::RegistrySet(Key, "sport", "2");
         }},
        {"made and deleted", [] {
             fake::RegistrySet(Key, "Ny", "x");
             fake::RegistryDelete(Key, "Ny");
         },
         false},
        {"everything", [] {
             fake::RegistrySet(Key, "Film", "0");
             fake::RegistryDelete(Key, "B\xF8rn");
             fake::RegistrySet(Key, "Ny", "x");
             fake::RegistrySet(Key, "b\xF8RN", "9");
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fake::Reset();
        fake::RegistrySet(Key, "Film", "1");
        fake::RegistrySet(Key, "Sport", "1");
        fake::RegistrySet(Key, "B\xF8rn", "1");
        const Snapshot marked = Take();
        fake::MarkRegistry();
        row.change();
        if (row.seen) {
            ASSERT_NE(Take(), marked);
        }
        fake::RollBackRegistry();
        EXPECT_EQ(Take(), marked);
        // The journal starts anew: a second roll-back changes nothing.
        fake::RollBackRegistry();
        EXPECT_EQ(Take(), marked);
    }
}

TEST(RegistryJournal, AChangedValueKeepsItsPlaceAndSpelling) {
    fake::Reset();
    fake::RegistrySet(Key, "Film", "1");
    fake::RegistrySet(Key, "Sport", "1");
    fake::MarkRegistry();
    fake::RegistrySet(Key, "FILM", "0");
    fake::RollBackRegistry();
    EXPECT_EQ(platform::RegistryValueNames(Key), (std::vector<std::string>{"Film", "Sport"}));
    EXPECT_EQ(fake::RegistryValue(Key, "film"), "1");
}

}  // namespace
