#include "guide/category_scraper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "tests/guide/guide_test_support.h"

namespace {

// A guide text of four shows whose category fields read `labels`.
std::string Guide(const char* l1 = "[category]", const char* l2 = "[category]", const char* l3 = "[category]",
                  const char* l4 = "[category]") {
    return std::string("[Data fra http://h/tv/ for DR1 Fredag opdateret d. 18/10/2024 kl. 12:00:00]\r\n") +
           "==19:30##20:00##Titel 1##Beskrivelse 1##" + l1 + "##KanalID=3###\r\n" +
           "==20:00##23:45##Titel 2##N/A##" + l2 + "##KanalID=3###\r\n" +
           "==23:45##23:50##Titel 3##Beskrivelse 3##" + l3 + "##KanalID=3###\r\n" +
           "==23:50##00:25##Titel 4##Beskrivelse 4##" + l4 + "##KanalID=3###\r\n" +
           "[Channel Info: Day = \"Fredag\" LastDayEnd = \"24:25\"]";
}

std::string TagKeyByKey(std::string guide, const std::vector<std::string>& keys, const std::string& label) {
    for (const std::string& key : keys) guide = guide::TagShowLine(guide, key, label);
    return guide;
}

TEST(CategoryPageKeys, TakesTheEntriesAfterTheFirstTableUpToTheLastKey) {
    struct Row {
        const char* name;
        std::string page;
        std::vector<std::string> keys;
    };
    const Row rows[] = {
        {"category page", guide_test::FixturePage("category_film.html"), {"20:00", "23:45"}},
        {"entry before the table",
         guide_test::FixturePage("category_entry_before_table.html"),
         {"20:00", "23:45"}},
        {"no table: first key from the top",
         guide_test::FixturePage("category_no_table.html"),
         {"\n", "19:30", "23:45"}},
        // The first entry's ">" is the second entry's "<div>" tag; from there
        // the scan would go round for ever through the top of the page.
        {"would loop for ever", guide_test::FixturePage("category_loops.html"), {"", "\n", ""}},
        {"the last key ends the scan early",
         "</table><div><b>20:00</b><div><b>21:00</b><div><b>20:00</b>",
         {"20:00"}},
        {"empty page", "", {""}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(guide::CategoryPageKeys(row.page), row.keys);
    }
}

struct TagRow {
    const char* name;
    std::string guide;
    std::vector<std::string> keys;
    std::string label;
    std::string expected;
};

// Each row is checked key by key and all keys at once: the second takes a
// one-pass route where the label and keys allow it, which must agree.
void CheckTagging(const TagRow& row) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(TagKeyByKey(row.guide, row.keys, row.label), row.expected);
    EXPECT_EQ(guide::TagShowLines(row.guide, row.keys, row.label), row.expected);
}

TEST(TagShowLines, LabelsTheFirstLineThatBeginsWithEachKey) {
    const TagRow rows[] = {
        {"one key", Guide(), {"20:00"}, "Film", Guide("[category]", "Film")},
        {"several keys",
         Guide(),
         {"23:50", "19:30"},
         "Sport",
         Guide("Sport", "[category]", "[category]", "Sport")},
        {"keys match by prefix, the first line wins",
         Guide(),
         {"23"},
         "Film",
         Guide("[category]", "[category]", "Film")},
        {"of two lines with the same start the first wins",
         "==23:45##[category]###==23:45##[category]###",
         {"23:45"},
         "Film",
         "==23:45##Film###==23:45##[category]###"},
        {"a longer prefix",
         Guide(),
         {"23:5"},
         "Film",
         Guide("[category]", "[category]", "[category]", "Film")},
        {"a key across fields", Guide(), {"20:00##23:45##"}, "Film", Guide("[category]", "Film")},
        {"a key in no line changes nothing", Guide(), {"18:00", "20:01"}, "Film", Guide()},
        {"an empty key changes nothing", Guide(), {""}, "Film", Guide()},
        {"a labelled line keeps its label",
         Guide("[category]", "Film"),
         {"20:00"},
         "Nyheder",
         Guide("[category]", "Film")},
        {"a key twice", Guide(), {"20:00", "20:00"}, "Film", Guide("[category]", "Film")},
        {"every placeholder of the line, none after it",
         "==20:00##[category][category]###[category]",
         {"20:00"},
         "Film",
         "==20:00##FilmFilm###[category]"},
        {"a line without ### runs to the end",
         "x==20:00##[category]##[category]",
         {"20:00"},
         "Film",
         "x==20:00##Film##Film"},
        {"overlapping ==",
         "===20:00##[category]###==20:00##[category]###",
         {"=20:00"},
         "Film",
         "===20:00##Film###==20:00##[category]###"},
        // Labels and keys that reach into each other: each tag sees the
        // text as the tag before left it.
        {"a label that makes a later key match",
         "==2[category]##[category]###==20:00##[category]###",
         {"2", "20:00"},
         "0:00",
         "==20:00##0:00###==20:00##[category]###"},
        {"an empty label joins its neighbours",
         "==2[category]0:00###==20:00##[category]###",
         {"2", "20:00"},
         "",
         "==20:00###==20:00##[category]###"},
        {"a label with ###",
         "==20:00##[category]##[category]###",
         {"20:00", "20:00"},
         "x###y",
         "==20:00##x###y##x###y###"},
        {"a label with ==",
         "==1##[category]###==20:00##[category]###",
         {"1", "20:00"},
         "==20:00##",
         "==1##==20:00#####==20:00##[category]###"},
        {"a label of == that makes a new match",
         "==1##[category]20###==20##[category]###",
         {"1", "20"},
         "==",
         "==1##==20###==20##[category]###"},
        {"a key that holds the placeholder",
         "==20:00##[category]###==20:00##[category]###",
         {"20:00", "20:00##[cat"},
         "Film",
         "==20:00##Film###==20:00##Film###"},
        {"a label that completes a placeholder", "==1##[category]category]###", {"1", "1"}, "[", "==1##[###"},
        {"a label that closes a placeholder", "==1##[category[category]###", {"1", "1"}, "]", "==1##]###"},
        {"a label that is a piece of the word",
         "==1##[[category]ory]###",
         {"1", "1"},
         "categ",
         "==1##categ###"},
    };
    for (const TagRow& row : rows) CheckTagging(row);
}

// Random guide texts of short lines built from the pieces that matter
// (markers, placeholders, bits of times), random keys and labels, many of
// them chosen to reach into each other: all keys at once must give what key
// by key gives.
TEST(TagShowLines, AgreesWithTaggingKeyByKeyOnRandomTexts) {
    const std::vector<std::string> pieces = {"2", "20", "0", "[category]", "##",    "",          "=",     "#",
                                             "x", "[",  "]", "ego",        "20:00", "category]", "[categ"};
    const std::vector<std::string> keys = {"2",    "20", "0",     "",       "x",     "=",    "#",
                                           "20##", "[c", "20:00", "20:00#", "[cate", "==20:"};
    const std::vector<std::string> labels = {"Film", "Serie", "Børn", "",  "0",   "2",
                                             "=",    "#",     "[",    "]", "cat", "ego"};
    std::mt19937 random(20241018);
    auto pick = [&](const std::vector<std::string>& from) { return from[random() % from.size()]; };
    int letterLabels = 0;
    for (int round = 0; round < 20000; ++round) {
        std::string guide = pick(pieces);
        for (int line = random() % 5; line > 0; --line)
            guide += "==" + pick(pieces) + pick(pieces) + pick(pieces) + (random() % 4 ? "###" : "");
        std::vector<std::string> chosen;
        for (int i = random() % 4; i > 0; --i) chosen.push_back(pick(keys));
        std::string label = pick(labels);
        ASSERT_EQ(guide::TagShowLines(guide, chosen, label), TagKeyByKey(guide, chosen, label))
            << "guide: " << guide << "\nlabel: " << label;
        letterLabels += label == "Film" || label == "Serie" || label == "Børn";
    }
    EXPECT_GT(letterLabels, 4000);  // labels that can take the one-pass route
}

class Category : public guide_test::LoadedPlugin {};

TEST_F(Category, SerierRequests28AndLabelsSerie) {
    Serve(guide_test::FixturePage("category_film.html"));
    EXPECT_EQ(guide::DOWNLOADCATEGORY("3", "Serier", "1", Guide()), Guide("[category]", "Serie", "Serie"));
    ASSERT_EQ(fake::HttpRequests().size(), 1u);
    std::string url = fake::HttpRequests()[0].url;
    EXPECT_NE(url.find("/tv/listning.php?Periode=1&Dato=1&KanalID=3&Kategori=28&"), std::string::npos) << url;
}

TEST_F(Category, ANameNotInTheTableRequestsZeroAndIsItsOwnLabel) {
    Serve(guide_test::FixturePage("category_film.html"));
    for (const char* name : {"Tegnefilm", "film", "Børn "}) {
        SCOPED_TRACE(name);
        fake::ForgetHttpRequests();
        EXPECT_EQ(guide::DOWNLOADCATEGORY("3", name, "0", Guide()), Guide("[category]", name, name));
        ASSERT_EQ(fake::HttpRequests().size(), 1u);
        EXPECT_NE(fake::HttpRequests()[0].url.find("&Kategori=0&"), std::string::npos);
    }
}

TEST_F(Category, PagesThatListNothingUsableLeaveTheGuideByteForByte) {
    struct Row {
        const char* name;
        std::string page;
    };
    const Row rows[] = {
        {"no shows found", guide_test::FixturePage("category_no_shows.html")},
        {"failed request", ""},
        {"would loop for ever", guide_test::FixturePage("category_loops.html")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Serve(row.page);
        EXPECT_EQ(guide::DOWNLOADCATEGORY("3", "Film", "0", Guide()), Guide());
    }
}

TEST_F(Category, EntriesAreTakenAfterTheTableOrFromTheTopWithoutOne) {
    Serve(guide_test::FixturePage("category_entry_before_table.html"));
    EXPECT_EQ(guide::DOWNLOADCATEGORY("3", "Film", "0", Guide()), Guide("[category]", "Film", "Film"));
    Serve(guide_test::FixturePage("category_no_table.html"));
    EXPECT_EQ(guide::DOWNLOADCATEGORY("3", "Film", "0", Guide()), Guide("Film", "[category]", "Film"));
}

TEST_F(Category, TheFirstCategoryToLabelAShowKeepsIt) {
    Serve(guide_test::FixturePage("category_film.html"));
    std::string guide = guide::DOWNLOADCATEGORY("3", "Film", "0", Guide());
    Serve(guide_test::FixturePage("category_no_table.html"));
    EXPECT_EQ(guide::DOWNLOADCATEGORY("3", "Nyheder", "0", guide), Guide("Nyheder", "Film", "Film"));
}

}  // namespace

// Found by fuzzing: a name outside the table whose label holds the
// placeholder twice, on a page that lists one show many times, doubled the
// line at every entry until memory ran out.
TEST(TagShowLines, ALabelHoldingThePlaceholderFillsEachLineOnce) {
    const std::string guide =
        "==20:00##x##[category]##KanalID=1###\r\n==21:00##y##[category]##KanalID=1###\r\n";
    const std::vector<std::string> keys(64, "20:00");
    EXPECT_EQ(guide::TagShowLines(guide, keys, "[category]/[category]"),
              "==20:00##x##[category]/[category]##KanalID=1###\r\n==21:00##y##[category]##KanalID=1###\r\n");
    EXPECT_EQ(guide::TagShowLines(guide, {"21:00", "20:00", "21:00"}, "<[category]>"),
              "==20:00##x##<[category]>##KanalID=1###\r\n==21:00##y##<[category]>##KanalID=1###\r\n");
}
