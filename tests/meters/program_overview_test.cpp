/*
 * Runs the program overview answer end to end: the channel text leads to a program id and its
 * guide text, the number and the clock pick a show, the template is filled, and the channel link
 * is appended. The tests steer this through shared state, namely the guide text table, the
 * registry settings and the fake clock, which the fixture sets up anew for each test. Calls with a
 * new instance number are evaluated afresh, while repeated calls on one number show what an
 * instance keeps.
 */
#include <gtest/gtest.h>

#include "guide/guide_text_table.h"
#include "meters/meter_functions.h"
#include "settings/settings_store.h"
#include "tests/meters/meter_test_support.h"

namespace {

using namespace meters_test;

class ProgramOverview : public MeterTest {
protected:
    // The base SetUp has to come first: it resets the doubles and runs the load sequence, and the
    // guide text set here must belong to that load.
    void SetUp() override {
        MeterTest::SetUp();
        // Friday 20:15: "Titel B" is on now with 45 minutes left.
        guide::SetGuideText(1, GuideText({{"19:30", "20:00", "Titel A", "Beskrivelse A", "Nyheder"},
                                            {"20:00", "21:00", "Titel B"},
                                            {"21:00", "22:00", "Titel C", "Beskrivelse C", "Film"},
                                            {"23:45", "00:20", "Titel D"}}));
    }
    // Each call uses an instance of its own, so every one is evaluated.
    const std::string& Call(const std::string& kanal, const std::string& nummer, const std::string& visning) {
        return meters::ProgramOverview(next_++, kanal, nummer, visning);
    }
    int next_ = 1;
};

TEST_F(ProgramOverview, FillsTheTemplateForTheShowOnNowAndAppendsTheLink) {
    fake::SetTimeOfDay(19, 45, 0);
    EXPECT_EQ(Call("TV2", "0", "%start %program %kategori"), "19:30 Titel A (Nyheder)" + LinkSuffix(1));
    fake::SetTimeOfDay(20, 15, 0);
    // Titel B has the category "N/A", so %kategori becomes empty and the template's blank before
    // it remains in front of the link.
    EXPECT_EQ(Call("TV2", "0", "%start %program %kategori"), "20:00 Titel B " + LinkSuffix(1));
    EXPECT_EQ(Call("TV2", "0", "%mintilbage min"), " 45 min" + LinkSuffix(1));
    // A show that has not begun has 0 minutes left, not its full length or the time until it
    // starts.
    EXPECT_EQ(Call("TV2", "1", "%mintilbage min"), " 0 min" + LinkSuffix(1));
}

TEST_F(ProgramOverview, NummerChoosesTheShow) {
    struct Row {
        const char* nummer;
        const char* expected;
    };
    // The number counts on from the show on now: 0 is B, 1 is C, 2 is D. Both 1.5 and 2.5 round to
    // the even 2. A negative number does not reach back to Titel A but gets the same text as one
    // past the last show.
    const Row rows[] = {
        {"", "Titel B"},
        {"0", "Titel B"},
        {" 0 ", "Titel B"},
        {"abc", "Titel B"},
        {"1", "Titel C"},
        {"1.5", "Titel D"},
        {"2.5", "Titel D"},
        {"3", "Ingen Næste Udsendelse"},
        {"-1", "Ingen Næste Udsendelse"},
        {"2147483648", "Ingen Næste Udsendelse"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.nummer);
        EXPECT_EQ(Call("TV2", row.nummer, "%program"), row.expected + LinkSuffix(1));
    }
}

TEST_F(ProgramOverview, KanalGivesTheChannelKeyAndStationItsText) {
    guide::SetGuideText(3, GuideText({{"20:00", "21:00", "På DR1"}}, "Fredag", "24:20", 3));
    // %station shows Kanal as it was given, not the key: an empty Kanal finds TV2's guide but
    // prints nothing, and " dr1 " keeps its blanks.
    EXPECT_EQ(Call("", "0", "[%station] %program"), "[] Titel B" + LinkSuffix(1));
    EXPECT_EQ(Call(" dr1 ", "0", "[%station] %program"), "[ dr1 ] På DR1" + LinkSuffix(3));
}

TEST_F(ProgramOverview, VisningEmptyTakesTheDefaultTemplateAndABlankStaysABlank) {
    fake::SetTimeOfDay(21, 30, 0);
    EXPECT_EQ(Call("TV2", "0", ""), "21:00 Titel C (Film)" + LinkSuffix(1));
    EXPECT_EQ(fake::RegistryValue(settings::SettingsKey, "DefaultString"), "%start %program %kategori");
    // The setting is read again at the next call, so a changed default needs no new load.
    fake::RegistrySet(settings::SettingsKey, "DefaultString", "%program!");
    EXPECT_EQ(Call("TV2", "0", ""), "Titel C!" + LinkSuffix(1));
    EXPECT_EQ(Call("TV2", "0", " "), " " + LinkSuffix(1));
}

TEST_F(ProgramOverview, WithoutAShowTheNoShowTextsOrTheEmptyTemplate) {
    fake::SetTimeOfDay(22, 30, 0);  // between Titel C and Titel D
    EXPECT_EQ(Call("TV2", "0", "%program"), "Ingen Nuværende Udsendelse" + LinkSuffix(1));
    EXPECT_EQ(Call("TV2", "", "%start %program"), "Ingen Nuværende Udsendelse" + LinkSuffix(1));
    EXPECT_EQ(Call("TV2", "-1", "%program"), "Ingen Næste Udsendelse" + LinkSuffix(1));
    // The no-show text replaces templates that hold %program. Names are case-sensitive, so
    // %Program does not count and stays as it is, while times become empty and figures a plain 0.
    EXPECT_EQ(Call("TV2", "0", "%start|%minialt|%station|%Program"), "|0|TV2|%Program" + LinkSuffix(1));

    // "NULL" asks for an empty answer without the link; only the text in use counts.
    fake::RegistrySet(settings::SettingsKey, "NoCurrentShow", "NULL");
    EXPECT_EQ(Call("TV2", "0", "%program"), "");
    EXPECT_EQ(Call("TV2", "9", "%program"), "Ingen Næste Udsendelse" + LinkSuffix(1));
    fake::RegistrySet(settings::SettingsKey, "NoNextShow", "NULL");
    EXPECT_EQ(Call("TV2", "9", "%program"), "");
    // The match is exact: one trailing blank makes it an ordinary text, shown with the link.
    fake::RegistrySet(settings::SettingsKey, "NoNextShow", "NULL ");
    EXPECT_EQ(Call("TV2", "9", "%program"), "NULL " + LinkSuffix(1));
}

TEST_F(ProgramOverview, AnUnknownChannelAnswersTheErrorTextAndIsLookedUpAgainWhenKanalChanges) {
    // How the id is looked up and logged is program_id_lookup_test's table.
    Load("2");
    // Instance 7 is used throughout, because the id is kept per instance and a new number would
    // look it up again.
    EXPECT_EQ(meters::ProgramOverview(7, "Ukendt", "0", "%program"), "Error GetProgramID");
    // A row added later is not seen while Kanal stays the same.
    fake::RegistrySet(settings::ProgramIdKey, "UKENDT", "1");
    fake::SetTimeOfDay(20, 20, 0);
    EXPECT_EQ(meters::ProgramOverview(7, "Ukendt", "0", "%program"), "Error GetProgramID");
    EXPECT_EQ(Occurrences(Log(), "Program ID for"), 1);
    // The changed Kanal looks it up again.
    fake::SetTimeOfDay(20, 21, 0);
    guide::SetGuideText(1, GuideText({{"20:00", "21:00", "Fundet"}}));
    // "Ukendt" and "UKENDT" give the same key, so it is the raw Kanal text that is compared, and a
    // change of case alone brings a new lookup.
    EXPECT_EQ(meters::ProgramOverview(7, "UKENDT", "0", "%program"), "Fundet" + LinkSuffix(1));
    EXPECT_EQ(Occurrences(Log(), "Program ID for"), 2);
}


TEST_F(ProgramOverview, AnEmptyGuideTextIsLoadedOnceForAllMetersOfTheChannel) {
    guide::SetGuideText(1, {});
    Call("TV2", "0", "%start");
    // An ASSERT, since the next line reads the first request and must not run without one.
    ASSERT_EQ(fake::HttpRequests().size(), 1u);
    EXPECT_NE(fake::HttpRequests()[0].url.find("Dato=0&"), std::string::npos) << fake::HttpRequests()[0].url;
    EXPECT_FALSE(guide::GuideTextAt(1).empty());
    // A new instance and another spelling of the same key: the text loaded by the first call is
    // found under the channel, so no second request follows.
    Call(" tv2", "0", "%start");
    EXPECT_EQ(fake::HttpRequests().size(), 1u);
}

}  // namespace
