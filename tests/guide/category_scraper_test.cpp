#include "guide/category_scraper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "settings/category_table.h"
#include "tests/guide/guide_test_support.h"
#include "text/text.h"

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

namespace {

// The pages one after another, each with TagFromCategoryPage on the text
// the one before left: what tagging them together must give.
std::string TagPageByPage(std::string guide, const std::vector<guide::CategoryPageText>& pages) {
    for (const guide::CategoryPageText& page : pages)
        guide = guide::TagFromCategoryPage(page.page, std::string(page.label), std::move(guide));
    return guide;
}

// A category page listing `starts`, in the site's shape.
std::string CategoryPage(const std::vector<std::string>& starts, bool table = true) {
    std::string page = "<html><b>DR1&nbsp;&nbsp;Fredag d. 18.</b>";
    if (table) page += "</table>\n";
    for (const std::string& start : starts)
        page += "<div><b>" + start + "</b><a onclick=\"v()\">T</a><span id=\"b\">D</span></div>\n";
    return page + "</html>";
}

TEST(TagFromCategoryPages, AgreesWithTaggingPageByPageOnRandomPagesAndTexts) {
    // Starts that share prefixes and bytes with labels and markers (and
    // reach over a label an earlier page wrote), labels that take either
    // route, pages that list nothing or loop.
    const std::vector<std::string> starts = {"20:00", "20:00:10", "20:0", "2",      "19:30", "23:45", "23:50",
                                             "",      "Film",     "e",    "[c",     "==20", "20:00#", "00:25",
                                             "20:00:1", "20:00:10x", "Film##20", "Film##Serie"};
    const std::vector<std::string> labels = {"Film", "Serie", "Nyheder", "B\xF8rn", "", "e", "[category]",
                                             "=",    "#",     "cat",     "20",      "Dokumentar"};
    const std::vector<std::string> guidePieces = {
        "==20:00##20:30##T##D##[category]##KanalID=3###\r\n",
        "==20:00:10##20:30##T##D##[category]##KanalID=3###\r\n",
        "==19:30##20:00##T##D##[category]##KanalID=3###\r\n",
        "==23:45##23:50##T ==20:00 ##D##[category]##KanalID=3###\r\n",
        "==23:50##00:25##T##D##[category]##[category]##KanalID=3###\r\n",
        "==2##x##[category]###",
        "[category]",
        "==",
        "###",
        "==Film##[category]\r\n",
    };
    std::mt19937 random(1018);
    auto pick = [&](const auto& from) { return from[random() % from.size()]; };
    int together = 0;
    for (int round = 0; round < 4000; ++round) {
        std::string guide = "[Data fra http://h/tv/ for DR1 Fredag]\r\n";
        for (int i = random() % 12; i > 0; --i) guide += pick(guidePieces);
        std::vector<std::string> pageTexts, pageLabels;
        for (int i = random() % 6; i > 0; --i) {
            std::vector<std::string> listed;
            for (int j = random() % 6; j > 0; --j) listed.push_back(pick(starts));
            switch (random() % 8) {
                case 0:
                    pageTexts.push_back("");
                    break;
                case 1:
                    pageTexts.push_back(CategoryPage(listed) + "Der blev ikke fundet nogen udsendelser.");
                    break;
                case 2:
                    pageTexts.push_back(CategoryPage(listed, false));
                    break;
                default:
                    pageTexts.push_back(CategoryPage(listed));
                    break;
            }
            pageLabels.push_back(pick(labels));
        }
        std::vector<guide::CategoryPageText> pages;
        for (size_t i = 0; i < pageTexts.size(); ++i) pages.push_back({pageTexts[i], pageLabels[i]});
        together += std::all_of(pageLabels.begin(), pageLabels.end(),
                                [](const std::string& l) { return l == "Film" || l == "Serie" || l == "Nyheder"; });
        ASSERT_EQ(guide::TagFromCategoryPages(guide, pages), TagPageByPage(guide, pages))
            << "round " << round << ", guide:\n" << guide;
    }
    EXPECT_GT(together, 400);  // rounds whose every page can be tagged with the others
}

// A listing day of 4,000 shows whose categories between them list every
// show, as the benchmark has it: every line is labelled by its category.
TEST(TagFromCategoryPages, ADayOfShowsTaggedFromAllCategories) {
    std::string guide = "[Data fra http://h/tv/ for DR1 Fredag]\r\n";
    std::vector<std::vector<std::string>> listed(22);
    for (int show = 0; show < 4000; ++show) {
        int seconds = 20 * show;
        std::string start = text::TwoDigits(seconds / 3600) + ":" + text::TwoDigits(seconds / 60 % 60) + ":" +
                            text::TwoDigits(seconds % 60);
        guide += "==" + start + "##x##T##D##[category]##KanalID=3###\r\n";
        listed[show % 22].push_back(start);
    }
    std::vector<std::string> pageTexts;
    for (const std::vector<std::string>& starts : listed) pageTexts.push_back(CategoryPage(starts));
    std::vector<guide::CategoryPageText> pages;
    for (size_t i = 0; i < pageTexts.size(); ++i)
        pages.push_back({pageTexts[i], settings::CategoryTable[i].label});
    std::string tagged = guide::TagFromCategoryPages(guide, pages);
    EXPECT_EQ(tagged, TagPageByPage(guide, pages));
    EXPECT_EQ(tagged.find("[category]"), std::string::npos);
}

}  // namespace

namespace {

// Pages whose keys reach over what an earlier page wrote, or whose label a
// later key could meet: each row must give what page by page gives.
TEST(TagFromCategoryPages, KeysThatReachOverAnEarlierLabel) {
    struct Row {
        const char* name;
        std::string guide;
        std::vector<std::pair<std::vector<std::string>, std::string>> pages;  // listed starts, label
    };
    const std::string line = "==20:00##x##[category]##KanalID=3###\r\n";
    const Row rows[] = {
        // Each later key first stands, as the text was, in another line
        // than the one it meets once the earlier page has labelled it.
        {"a later key meets an earlier label",
         "==Film##[category]###\r\n==Film##20##[category]###\r\n" + line,
         {{{"Film"}, "20"}, {{"Film##20"}, "Nyheder"}}},
        {"a later key of more than five bytes meets it",
         "==Musik##[category]##A###\r\n==Musik##Quiz##A##[category]###\r\n" + line,
         {{{"Musik"}, "Quiz"}, {{"Musik##Quiz##A"}, "20"}}},
        {"a key of fewer than five bytes meets it",
         "==I[category]###\r\n==IFilm[category]###\r\n" + line,
         {{{"I"}, "Film"}, {{"IFil"}, "20"}}},
        {"the same label twice",
         "==20:00##[category]##x##[category]###\r\n" + line,
         {{{"20:00"}, "Film"}, {{"20:00"}, "Film"}, {{"20:00##Film"}, "Serie"}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> texts;
        for (const auto& [starts, label] : row.pages) texts.push_back(CategoryPage(starts));
        std::vector<guide::CategoryPageText> pages;
        for (size_t i = 0; i < texts.size(); ++i) pages.push_back({texts[i], row.pages[i].second});
        std::string expected = TagPageByPage(row.guide, pages);
        EXPECT_NE(expected, row.guide);
        EXPECT_EQ(guide::TagFromCategoryPages(row.guide, pages), expected);
    }
}

}  // namespace
