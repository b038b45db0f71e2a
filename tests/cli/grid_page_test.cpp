#include "cli/grid_page.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace {

xmltv::Instant Danish(xmltv::CivilDate date, int hour, int minute) {
    return xmltv::InstantOfDanishLocal(xmltv::MinutesAt(date, hour * 60 + minute), std::nullopt);
}

constexpr xmltv::CivilDate Evening{2026, 12, 31};

cli::GridShow Show(int fromHour, int fromMinute, int toHour, int toMinute, std::string title,
                   std::string category = "", std::string description = "") {
    xmltv::CivilDate toDate = toHour < fromHour ? xmltv::AddDays(Evening, 1) : Evening;
    return {Danish(Evening, fromHour, fromMinute), Danish(toDate, toHour, toMinute), std::move(title),
            std::move(description), std::move(category)};
}

// The window 20:00 to 22:00 of New Year's Eve, written at 20:40.
cli::GridWindow EveningWindow() {
    cli::GridWindow window;
    window.start = Danish(Evening, 20, 0).utc;
    window.stop = Danish(Evening, 22, 0).utc;
    window.now = Danish(Evening, 20, 40).utc;
    window.dayName = "Torsdag 31.12";
    return window;
}

// The opening tag of the show box whose accessible name holds `title`.
std::string BoxOf(const std::string& page, const std::string& title) {
    size_t at = page.find("aria-label=\"DR1, ");
    for (; at != std::string::npos; at = page.find("aria-label=\"", at + 1)) {
        size_t end = page.find('"', at + 12);
        if (page.substr(at, end - at).find(title) != std::string::npos) break;
    }
    if (at == std::string::npos) return {};
    size_t open = page.rfind("<div role=\"gridcell\"", at);
    return page.substr(open, page.find('>', at) - open + 1);
}

TEST(Base64, EncodesTheStandardVectorsAndEveryByteValue) {
    const std::pair<std::string, std::string> rows[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {std::string("\x00\xFF\xFE", 3), "AP/+"},
    };
    for (const auto& [bytes, encoded] : rows) {
        SCOPED_TRACE(encoded);
        EXPECT_EQ(cli::Base64(bytes), encoded);
    }
}

TEST(PictureDataUri, TakesTheTypeFromTheSuffixInAnyCase) {
    EXPECT_EQ(cli::PictureDataUri("/x/Round/TV2.png", "foo"), "data:image/png;base64,Zm9v");
    EXPECT_EQ(cli::PictureDataUri("DR1.JPEG", "foo"), "data:image/jpeg;base64,Zm9v");
    EXPECT_EQ(cli::PictureDataUri("DR1.gif", ""), "data:image/gif;base64,");
    EXPECT_EQ(cli::PictureDataUri("DR1.svg", "<svg onload=x>"), "");  // a picture that could script: none
    EXPECT_EQ(cli::PictureDataUri("png", "foo"), "");
}

// Each box is as wide as its minutes inside the window, cut at its edges;
// the past ones dimmed, the one on now marked with how far it has come.
TEST(GridPage, BoxesTakeTheirMinutesInsideTheWindowAndMarkThePastAndNow) {
    std::vector<cli::GridChannel> channels = {{"DR1",
                                               "",
                                               {
                                                   Show(19, 30, 20, 15, "Before and into"),
                                                   Show(20, 15, 20, 30, "Past"),
                                                   Show(20, 30, 21, 10, "On now"),
                                                   Show(21, 10, 23, 0, "Past the end"),
                                                   Show(23, 0, 0, 30, "Outside"),
                                               }}};
    std::string page = cli::GridPage(channels, EveningWindow());
    struct Row {
        const char* title;
        const char* style;
        bool past, on;
    } rows[] = {
        {"Before and into", "--from:0;--length:15\"", true, false},
        {"Past", "--from:15;--length:15\"", true, false},
        {"On now", "--from:30;--length:40;--progress:25%\"", false, true},
        {"Past the end", "--from:70;--length:50\"", false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.title);
        std::string box = BoxOf(page, row.title);
        ASSERT_FALSE(box.empty());
        EXPECT_NE(box.find(row.style), std::string::npos) << box;
        EXPECT_EQ(box.find(" past") != std::string::npos, row.past) << box;
        EXPECT_EQ(box.find(" on\"") != std::string::npos, row.on) << box;
        EXPECT_EQ(box.find("aria-current=\"time\"") != std::string::npos, row.on) << box;
    }
    EXPECT_EQ(BoxOf(page, "Outside"), "");
    // The box's name: channel, times as the clock shows them, title.
    EXPECT_NE(BoxOf(page, "Before and into")
                  .find("aria-label=\"DR1, 19:30\xE2\x80\x93"
                        "20:15 Before and into\""),
              std::string::npos);
    // One tab stop, on the show on now.
    EXPECT_NE(BoxOf(page, "On now").find("tabindex=\"0\""), std::string::npos);
    size_t stops = 0;
    for (size_t at = page.find("tabindex=\"0\""); at != std::string::npos;
         at = page.find("tabindex=\"0\"", at + 1))
        ++stops;
    EXPECT_EQ(stops, 1u);
    // The line at now without the script: 40 minutes in.
    EXPECT_NE(page.find("--now-at:40\""), std::string::npos);
}

TEST(GridPage, OnceEveryShowIsOverTheTabStopIsTheFirstBox) {
    cli::GridWindow window = EveningWindow();
    window.now = window.stop + 30;
    std::string page =
        cli::GridPage({{"DR1", "", {Show(20, 0, 21, 0, "First"), Show(21, 0, 22, 0, "Second")}},
                       {"DR2", "", {Show(20, 0, 22, 0, "Third")}}},
                      window);
    EXPECT_NE(BoxOf(page, "First").find("tabindex=\"0\""), std::string::npos);
    EXPECT_EQ(page.find("tabindex=\"0\""), page.rfind("tabindex=\"0\""));
    EXPECT_NE(page.find("<div id=\"now-line\" hidden>"), std::string::npos);
}

// A site text is decoded once and escaped, so that nothing it holds is
// markup: neither as typed nor written as references.
TEST(GridPage, SiteTextsAreDecodedOnceAndEscaped) {
    struct Row {
        const char* name;
        std::string title;  // as the cache file holds it
        std::string shown;  // as the page's markup holds it
    } rows[] = {
        {"a script", "<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
        {"a script as references", "&lt;script&gt;x&lt;/script&gt;", "&lt;script&gt;x&lt;/script&gt;"},
        {"an attribute's end", "\" onfocus=\"x", "&quot; onfocus=&quot;x"},
        {"the style's end", "</style><b>", "&lt;/style&gt;&lt;b&gt;"},
        {"a reference decoded once only", "Hjem &amp;amp; have", "Hjem &amp;amp; have"},
        {"an ampersand", "Hjem &amp; have", "Hjem &amp; have"},
        {"Danish letters", "R\xE6kker \xF8 \xE5", "R\xC3\xA6kker \xC3\xB8 \xC3\xA5"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<cli::GridChannel> channels = {
            {"DR1", "", {Show(20, 0, 21, 0, row.title, "<i>Film</i>", "<img src=x onerror=alert(2)>")}}};
        std::string page = cli::GridPage(channels, EveningWindow());
        EXPECT_NE(page.find("<span class=\"title\">" + row.shown + "</span>"), std::string::npos);
        EXPECT_NE(page.find("aria-label=\"DR1, 20:00\xE2\x80\x93"
                            "21:00 " +
                            row.shown + "\""),
                  std::string::npos);
        // The category and description: the box's description and tooltip.
        EXPECT_NE(page.find(" title=\"&lt;i&gt;Film&lt;/i&gt;: &lt;img src=x onerror=alert(2)&gt;\">"),
                  std::string::npos);
        EXPECT_EQ(page.find("<img"), std::string::npos);
        EXPECT_EQ(page.find("<i>"), std::string::npos);
        EXPECT_EQ(page.find("<script>"), page.rfind("<script>"));  // the page's own only
        EXPECT_EQ(page.find("</style>"), page.rfind("</style>"));
    }
}

TEST(GridPage, TheChannelNameAndLogoAndTheCategoriesOfTheLegend) {
    std::vector<cli::GridChannel> channels = {
        {"TV2<\xD8ST>",
         "data:image/png;base64,Zm9v",
         {Show(20, 0, 20, 30, "A", "Film"), Show(20, 30, 21, 0, "B", "Sport"),
          Show(21, 0, 22, 0, "C", "Film"), Show(22, 0, 23, 0, "D", "Nyheder")}}};
    std::string page = cli::GridPage(channels, EveningWindow());
    EXPECT_NE(
        page.find("<img alt=\"\" src=\"data:image/png;base64,Zm9v\"><span>TV2&lt;\xC3\x98ST&gt;</span>"),
        std::string::npos);
    // The legend holds the categories on the page, once each, in the table's order.
    size_t legend = page.find("<footer>");
    ASSERT_NE(legend, std::string::npos);
    std::string footer = page.substr(legend, page.find("</footer>") - legend);
    EXPECT_NE(footer.find("Film</li>"), std::string::npos);
    EXPECT_NE(footer.find("Sport</li>"), std::string::npos);
    EXPECT_LT(footer.find("Film</li>"), footer.find("Sport</li>"));
    EXPECT_EQ(footer.find("Film</li>"), footer.rfind("Film</li>"));
    EXPECT_EQ(footer.find("Nyheder"), std::string::npos);  // its show lies outside the window
}

// The ruler reads Denmark's clock: the night summer time ends shows 02:00
// and 02:30 twice, an hour apart.
TEST(GridPage, TheRulerReadsTheClockOfTheNightSummerTimeEnds) {
    cli::GridWindow window;
    xmltv::CivilDate night{2026, 10, 25};
    window.start = Danish(night, 1, 30).utc;
    window.stop = window.start + 3 * 60;
    window.now = window.start;
    cli::GridShow show{{window.start, 120}, {window.stop, 60}, "Natfilm", "", ""};
    std::string page = cli::GridPage({{"DR1", "", {show}}}, window);
    std::vector<std::string> ticks;
    std::regex tick("<span class=\"tick\" style=\"--at:(\\d+)\">(\\d\\d:\\d\\d)</span>");
    for (std::sregex_iterator it(page.begin(), page.end(), tick), end; it != end; ++it)
        ticks.push_back((*it)[1].str() + " " + (*it)[2].str());
    EXPECT_EQ(ticks, (std::vector<std::string>{"0 01:30", "30 02:00", "60 02:30", "90 02:00", "120 02:30",
                                               "150 03:00"}));
    EXPECT_NE(page.find("aria-label=\"DR1, 01:30\xE2\x80\x93"
                        "03:30 Natfilm\""),
              std::string::npos);
}

TEST(GridPage, ThePolicyAllowsOnlyTheScriptByItsHashAndNothingFromOutside) {
    std::string policy = cli::GridContentSecurityPolicy();
    EXPECT_TRUE(
        std::regex_match(policy, std::regex("default-src 'none'; img-src data:; style-src 'unsafe-inline'; "
                                            "script-src 'sha256-[A-Za-z0-9+/]{43}='; base-uri 'none'; "
                                            "form-action 'none'")))
        << policy;
    std::string page = cli::GridPage({}, EveningWindow());
    EXPECT_NE(page.find("<meta http-equiv=\"Content-Security-Policy\" content=\"" + policy + "\">"),
              std::string::npos);
    EXPECT_NE(page.find("Ingen udsendelser at vise."), std::string::npos);
}

}  // namespace
