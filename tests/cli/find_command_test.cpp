#include <gtest/gtest.h>

#include "cli/command_support.h"
#include "cli/show_search.h"
#include "cli_test_support.h"
#include "platform/fake/fakes.h"

namespace {

TEST(HoldsIgnoringCase, LettersOfEitherCaseTheDanishOnesToo) {
    struct Row {
        const char* name;
        const char* text;    // Windows-1252, as the cache file holds it
        const char* wanted;  // as typed
        bool holds;
    };
    const Row rows[] = {
        {"ASCII either case", "Hjem &amp; have", "HJEM", true},
        {"a reference decoded first", "Hjem &amp; have", "m & h", true},
        {"the reference itself is no text", "Hjem &amp; have", "amp", false},
        {"\xC6 and \xE6", "K\xE6rlighed p\xE5 pinde", "K\xC6RLIGHED", true},
        {"\xD8 and \xF8", "Dokumentar: \xD8resund", "\xF8RESUND", true},
        {"\xC5 and \xE5", "Mad med \xC5se", "\xE5SE", true},
        {"a numeric reference", "Vejret &#248;st", "\xD8ST", true},
        {"o is not \xF8", "Dokumentar: \xD8resund", "oresund", false},
        {"not there", "Sporten", "Nyheder", false},
        {"longer than the text", "TV", "TV2", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(cli::HoldsIgnoringCase(row.text, row.wanted), row.holds);
    }
}

class FindTest : public cli_test::CommandTest {};

TEST_F(FindTest, ListsTheComingShowsSortedAndExitsAsGrep) {
    // listing_basic.html on every day, Friday 20:15: "Titel 2" (20:00-23:45)
    // is on, "Titel 1" (19:30) has ended today but comes again tomorrow.
    EXPECT_EQ(Run({"find", "titel 1", "DR1", "TV2", "--days", "2"}), cli::ExitAnswer) << Err();
    std::string out = Out();
    EXPECT_EQ(out.find("Fredag"), std::string::npos) << out;  // today's has ended
    EXPECT_EQ(out.rfind("L\xC3\xB8rdag 19.10  19:30\xE2\x80\x93"
                        "20:00  DR1  Titel 1",
                        0),
              0u)
        << out;
    EXPECT_NE(out.find("\nL\xC3\xB8rdag 19.10  19:30\xE2\x80\x93"
                       "20:00  TV2  Titel 1"),
              std::string::npos)
        << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 2);

    EXPECT_EQ(Run({"find", "TITEL 2", "DR1", "--days", "1"}), cli::ExitAnswer);
    EXPECT_EQ(Out().rfind("Fredag 18.10  20:00\xE2\x80\x93"
                          "23:45  DR1  Titel 2",
                          0),
              0u)
        << Out();

    EXPECT_EQ(Run({"find",
                   "ingen s\xE5"
                   "dan",
                   "DR1", "--days", "1"}),
              cli::ExitFailed);
    EXPECT_EQ(Out(), "");
}

}  // namespace
