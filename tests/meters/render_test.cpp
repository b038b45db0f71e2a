#include "meters/render.h"

#include <gtest/gtest.h>

#include <random>
#include <string_view>
#include <utility>
#include <vector>

#include "core/paths.h"
#include "meters/meter_functions.h"
#include "settings/settings_store.h"
#include "tests/meters/meter_test_support.h"
#include "text/text.h"

namespace {

using namespace meters_test;

class Render : public MeterTest {
protected:
    meters::ShowFields show_{"23:30", "00:45", "Natfilm", "Om natten", "Film"};
    meters::TimeFigures figures_{75, 50, 25, 67, 33};
    const std::string address_ = "http://site/tv/?Periode=2&Dato=0&KanalID=1";

    std::string Found(const std::string& showTemplate) {
        return meters::RenderFoundShow(showTemplate, show_, figures_, " tv2 ", address_);
    }
};

TEST_F(Render, EveryPlaceholderOfAFoundShowHasItsValue) {
    const core::PluginPaths& paths = core::Paths();
    struct Row {
        const char* showTemplate;
        std::string expected;
    };
    const Row rows[] = {
        {"%start-%slut %program", "23:30-00:45 Natfilm"},
        {"[%station]", "[ tv2 ]"},
        {"%beskrivelse %kategori", "Om natten (Film)"},
        {"%kategoristi%kategori.png", paths.CategoryIconFolder + "(Film).png"},
        {"%link", address_},
        {"%minialt|%mingået|%mintilbage|%procentgået|%procenttilbage", " 75| 50| 25| 67| 33"},
        {"%samurizesti|%sendorasti|%tvikonsti",
         paths.HostFolder + "|" + paths.CacheFolder + "|" + paths.IconFolder},
        {"%mintilbage min", " 25 min"},
        {"%Program %START", "%Program %START"},
        {"%program%program", "NatfilmNatfilm"},
        {" ", " "},
        {"", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.showTemplate);
        EXPECT_EQ(Found(row.showTemplate), row.expected);
    }
}

TEST_F(Render, EachReplacementWorksOnTheTextTheEarlierOnesLeft) {
    // A title holding a later placeholder shows that placeholder's value; a
    // Kanal holding an earlier one keeps it.
    show_.title = "Film på %minialt min";
    EXPECT_EQ(meters::RenderFoundShow("%program", show_, figures_, "%start", address_), "Film på  75 min");
    EXPECT_EQ(meters::RenderFoundShow("%station", show_, figures_, "%start", address_), "%start");
}

TEST_F(Render, NotAvailableDescriptionAndCategory) {
    show_.description = "N/A";
    show_.category = "N/A";
    EXPECT_EQ(Found("%start %program %kategori"), "23:30 Natfilm ");
    EXPECT_EQ(Found("%kategoristi %kategori"), core::Paths().CategoryIconFolder + " (N/A)");
    EXPECT_EQ(Found("%beskrivelse"), "Ingen Beskrivelse");
    fake::RegistrySet(settings::SettingsKey, "NoDescription", "Intet at sige");
    EXPECT_EQ(Found("%beskrivelse"), "Intet at sige");
}

TEST_F(Render, FiguresHaveALeadingBlankOrTheirMinusSign) {
    EXPECT_EQ(meters::FigureText(0), " 0");
    EXPECT_EQ(meters::FigureText(25), " 25");
    EXPECT_EQ(meters::FigureText(-1430), "-1430");
    struct Row {
        double value;
        const char* text;
    };
    const Row rows[] = {{1, " 1"},       {59, " 59"},   {1440, " 1440"},           {999999999, " 999999999"},
                        {1e9, " 1000000000"}, {2.5, " 2.5"}, {-0.0, " 0"}, {-2.5, "-2.5"}, {1e15, " 1e+15"}};
    for (const Row& row : rows) EXPECT_EQ(meters::FigureText(row.value), row.text) << row.value;
    figures_ = {-1430, 0, 0, 0, 100};
    EXPECT_EQ(Found("%minialt|%mingået|%procenttilbage"), "-1430| 0| 100");
}

TEST_F(Render, WithoutAShowValuesAreEmptyAndFiguresZeroWithoutBlank) {
    const core::PluginPaths& paths = core::Paths();
    EXPECT_EQ(meters::RenderNoShow("%start|%slut|%beskrivelse|%kategori|%station", " tv2 ", address_),
              "|||| tv2 ");
    EXPECT_EQ(
        meters::RenderNoShow("%minialt|%mingået|%mintilbage|%procentgået|%procenttilbage", "TV2", address_),
        "0|0|0|0|0");
    EXPECT_EQ(meters::RenderNoShow("%kategoristi%kategori.png %link", "TV2", address_),
              paths.CategoryIconFolder + ".png " + address_);
    EXPECT_EQ(meters::RenderNoShow("%samurizesti%sendorasti%tvikonsti", "TV2", address_),
              paths.HostFolder + paths.CacheFolder + paths.IconFolder);
}

}  // namespace

namespace {

using namespace meters_test;

class RenderBound : public MeterTest {};

// Field texts full of later placeholder names multiply at each row; the
// answer stays within its bound and the replacements that fit are made.
TEST_F(RenderBound, NestedPlaceholderNamesInFieldsCannotGrowTheAnswerWithoutBound) {
    std::string manyTitles, manyStations;
    for (int i = 0; i < 20000; ++i) manyTitles += "%program";
    for (int i = 0; i < 20000; ++i) manyStations += "%station";
    meters::ShowFields show{manyTitles, "00:45", manyStations, "N/A", "Film"};
    meters::TimeFigures figures{75, 50, 25, 67, 33};
    std::string answer = meters::RenderFoundShow("%slut %start %mintilbage", show, figures, "TV2", "http://x");
    EXPECT_LE(answer.size(), meters::MaxAnswerLength);
    // "%start" and "%slut" fit; 20,000 titles of 160,000 bytes do not, so
    // "%program" stays; the later figures are still filled in.
    EXPECT_EQ(answer.rfind("00:45 %program%program", 0), 0u);
    EXPECT_EQ(answer.substr(answer.size() - 3), " 25");

    // Within the bound nesting still works as described.
    meters::ShowFields small{"%program", "00:45", "%station", "N/A", "Film"};
    EXPECT_EQ(meters::RenderFoundShow("%start", small, figures, "TV2", "http://x"), "TV2");
}

}  // namespace

namespace {

using namespace meters_test;

// The placeholders in their order, each replaced on the text the earlier
// ones left with text::ReplaceEvery, a replacement past the bound left out:
// rendering as it was first written, to compare the renderer with.
std::string ReferenceRender(std::string text, const std::vector<std::pair<std::string, std::string>>& order) {
    for (const auto& [name, value] : order) {
        if (text.find('%') == std::string::npos) break;
        size_t count = 0;
        for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + name.size()))
            ++count;
        if (value.size() > name.size() &&
            count > (meters::MaxAnswerLength - std::min(text.size(), meters::MaxAnswerLength)) /
                        (value.size() - name.size()))
            continue;
        if (count > 0) text = text::ReplaceEvery(text, name, value);
    }
    return text;
}

class RenderReference : public MeterTest {};

// Templates and fields made of placeholder names, their pieces and runs of
// "%" (more of them than a template usually holds), so that a replacement
// meets names cut by an earlier value, names that begin in the template and
// end in a value, and overlapping candidates.
TEST_F(RenderReference, RandomTemplatesAndFieldsGiveTheReplacementsInOrder) {
    const core::PluginPaths& paths = core::Paths();
    const std::vector<std::string> pieces = {
        "%start", "%slut", "%program", "%station", "%beskrivelse", "%kategoristi", "%kategori", "%link",
        "%minialt", "%ming\xE5" "et", "%mintilbage", "%procentg\xE5" "et", "%procenttilbage", "%samurizesti",
        "%sendorasti", "%tvikonsti", "%", "%%", "%st", "art", "ation", "%kategori%", "sti", "%proc", "ent",
        " ", "x", "%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%"};
    std::mt19937 random(2024);
    auto randomText = [&](size_t most) {
        std::string out;
        for (size_t i = random() % (most + 1); i > 0; --i) out += pieces[random() % pieces.size()];
        return out;
    };
    for (int round = 0; round < 3000; ++round) {
        meters::ShowFields show{randomText(2), randomText(2), randomText(3), randomText(2), randomText(1)};
        if (show.category.empty()) show.category = "Film";
        meters::TimeFigures figures{75, 50, 25, 67, 33};
        std::string kanal = randomText(2);
        std::string showTemplate = randomText(12);
        std::string expectedTemplate = showTemplate;
        if (show.category == "N/A" && expectedTemplate.find("%kategoristi") == std::string::npos)
            expectedTemplate = text::ReplaceEvery(expectedTemplate, "%kategori", "");
        const std::vector<std::pair<std::string, std::string>> order = {
            {"%start", show.start},
            {"%slut", show.end},
            {"%program", show.title},
            {"%station", kanal},
            {"%beskrivelse", show.description == "N/A" ? "Ingen Beskrivelse" : show.description},
            {"%kategoristi", paths.CategoryIconFolder},
            {"%kategori", "(" + show.category + ")"},
            {"%link", "http://x"},
            {"%minialt", " 75"},
            {"%ming\xE5" "et", " 50"},
            {"%mintilbage", " 25"},
            {"%procentg\xE5" "et", " 67"},
            {"%procenttilbage", " 33"},
            {"%samurizesti", paths.HostFolder},
            {"%sendorasti", paths.CacheFolder},
            {"%tvikonsti", paths.IconFolder},
        };
        ASSERT_EQ(meters::RenderFoundShow(showTemplate, show, figures, kanal, "http://x"),
                  ReferenceRender(expectedTemplate, order))
            << "round " << round << ": " << showTemplate;
    }
}

}  // namespace

namespace {

using namespace meters_test;

class RenderNames : public MeterTest {};

// A value that completes a name begun in the template before it: the later
// name is replaced as on the text the earlier replacement left, an earlier
// one is not made again.
TEST_F(RenderNames, AValueCompletesANameTheTemplateBegan) {
    struct Row {
        const char* showTemplate;
        const char* start;
        const char* end;
        std::string expected;
    };
    const Row rows[] = {
        {"%st%start", "ation", "00:45", "TV2"},
        {"%pro%start", "gram", "00:45", "Natfilm"},
        {"%st%start", "art", "00:45", "%start"},
        {"%mi%slut|%start", "23:30", "nialt", " 75|23:30"},
        {"%st%start %program", "ation", "00:45", "TV2 Natfilm"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.showTemplate);
        meters::ShowFields show{row.start, row.end, "Natfilm", "Om natten", "Film"};
        meters::TimeFigures figures{75, 50, 25, 67, 33};
        EXPECT_EQ(meters::RenderFoundShow(row.showTemplate, show, figures, "TV2", "http://x"), row.expected);
    }
}

}  // namespace

namespace {

// The channel page of "%l" and of the logo follows the ListingsHost setting
// at the next call; a value that is no host name leaves the build's.
TEST_F(MeterTest, ChannelPagesFollowTheListingsHostSetting) {
    const std::string buildHost = settings::DefaultOf("ListingsHost");
    struct Row {
        const char* stored;
        std::string host;
    };
    const Row rows[] = {
        {"tv.example.dk:8080", "tv.example.dk:8080"},
        {"[::1]", "[::1]"},
        {"tv.example.dk/x", buildHost},
        {"", buildHost},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.stored);
        fake::RegistrySet(settings::SettingsKey, "ListingsHost", row.stored);
        EXPECT_EQ(meters::ChannelPageAddress(7, "%l"),
                  "%lhttp://" + row.host + "/tv/?Periode=2&Dato=0&KanalID=7");
        EXPECT_EQ(meters::IconPageAddress("23"), "http://" + row.host + "/tv/?Periode=2&KanalID=23");
    }
}

}  // namespace
