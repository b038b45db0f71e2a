// Bad input to the meter functions end to end, through the platform doubles:
// broken cache files, hostile templates and titles, odd Nummer, Kanal,
// registry values, program ids and instance numbers. Each row says what the
// user gets; none may crash, hang or write outside the cache folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "guide/guide_text_table.h"
#include "meters/meter_functions.h"
#include "settings/settings_store.h"
#include "tests/meters/meter_test_support.h"
#include "text/text.h"

namespace {

using meters_test::At;
using meters_test::Friday;
using meters_test::GuideText;
using meters_test::LinkSuffix;
using meters_test::Show;

// Minutes since midnight as HH:MM, 24:00 for the end of the day.
std::string Clock(int minutes) { return text::TwoDigits(minutes / 60) + ":" + text::TwoDigits(minutes % 60); }

// DR1's day in the cache file: half-hour shows from 18:00 to 24:00; at 20:15
// "Fil 4" (20:00-20:30) is on.
std::vector<Show> EveningShows(const std::string& titleOfFour = "Fil 4") {
    std::vector<Show> shows;
    for (int i = 0; i < 12; ++i) {
        int start = 18 * 60 + 30 * i, end = start + 30;
        shows.push_back({Clock(start), Clock(end), i == 4 ? titleOfFour : "Fil " + std::to_string(i)});
    }
    return shows;
}

// What the site serves for DR1: the same evening, titles "Net 0".."Net 11".
std::string SitePage() {
    std::string page = "<html><!-- " + std::string(600, 'x') +
                       " --><td>DR1&nbsp;&nbsp;Fredag d. 18. oktober</td></tr></table>\n";
    for (int i = 0; i < 12; ++i)
        page += "<div><b>" + Clock(18 * 60 + 30 * i) + "</b><a onclick=\"v()\">Net " + std::to_string(i) +
                "</a><span id=\"b\">Om " + std::to_string(i) + "</span></div>\n";
    return page + "</body></html>";
}

class BadInput : public meters_test::MeterTest {
protected:
    void SetUp() override { Reload(); }

    // A fresh load on Friday 20:15 with the site serving SitePage.
    void Reload() {
        Load("0");
        fake::SetNow(At(Friday, 20, 15));
        fake::SetHttpResponder([](const platform::HttpGet&) { return SitePage(); });
    }

    void WriteCacheFile(const std::string& name, const std::string& contents) {
        std::filesystem::create_directories(folder_ + "/Sendora");
        std::ofstream(folder_ + "/Sendora/" + name, std::ios::binary) << contents;
    }

    // Every file below the host folder but the log, relative to it.
    std::set<std::string> FilesWritten() const {
        std::set<std::string> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder_))
            if (entry.is_regular_file() && entry.path().filename() != "Sendora.log")
                files.insert(std::filesystem::relative(entry.path(), folder_).generic_string());
        return files;
    }

    std::string Overview(const std::string& kanal, const std::string& nummer, const std::string& visning,
                         int32_t instance = 1) {
        return meters::ProgramOverview(instance, kanal, nummer, visning);
    }
};

TEST_F(BadInput, BrokenCacheFiles) {
    struct Row {
        const char* name;
        std::string file;
        std::string answer;  // of "%program" at Friday 20:15
    };
    std::string good = GuideText(EveningShows(), "Fredag", "24:00", 3);
    const Row rows[] = {
        {"good file", good, "Fil 4"},
        // No last show end to go by: the day counts as over and is downloaded.
        {"empty", "", "Net 4"},
        {"truncated mid-line", good.substr(0, good.find("==20:00") + 10), "Net 4"},
        // A day that is neither today's nor yesterday's is over, whatever its
        // last show's end: so is a file without a day.
        {"no channel info line", good.substr(0, good.find("[Channel Info")), "Net 4"},
        {"Day not a weekday", GuideText(EveningShows(), "Blursdag", "24:00", 3), "Net 4"},
        // Fields are cut at "##": one "#" stays in the title, two split it.
        {"title with #", GuideText(EveningShows("Nr. #1"), "Fredag", "24:00", 3), "Nr. #1"},
        {"title with ##", GuideText(EveningShows("A##B"), "Fredag", "24:00", 3), "A"},
        // A line ends at CR; the loaded text carries CR LF for it.
        {"title with CR LF", GuideText(EveningShows("Før\r\nefter"), "Fredag", "24:00", 3), "Før\r\nefter"},
        {"title with lone CR", GuideText(EveningShows("Før\refter"), "Fredag", "24:00", 3), "Før\r\nefter"},
        {"title with lone LF", GuideText(EveningShows("Før\nefter"), "Fredag", "24:00", 3), "Før\nefter"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Reload();
        WriteCacheFile("DR1.txt", row.file);
        EXPECT_EQ(Overview("DR1", "0", "%program"), row.answer + LinkSuffix(3));
        EXPECT_EQ(FilesWritten(), std::set<std::string>{"Sendora/DR1.txt"});
    }
}

TEST_F(BadInput, TemplatesAndTitlesWithPlaceholders) {
    struct Row {
        const char* name;
        std::string title;
        std::string visning;
        std::string answer;
    };
    const Row rows[] = {
        {"every placeholder twice", "Fil 4",
         "%start%start %slut%slut %program%program %station%station %minialt%minialt %mingået%mingået "
         "%mintilbage%mintilbage %procentgået%procentgået %procenttilbage%procenttilbage",
         "20:0020:00 20:3020:30 Fil 4Fil 4 dr1dr1  30 30  15 15  15 15  50 50  50 50"},
        // Placeholders are replaced in a fixed order: a title that names a
        // later one is filled in, an earlier one stays as it is.
        {"title naming a later placeholder", "Mød %station", "%program", "Mød dr1"},
        {"title naming an earlier placeholder", "Kl. %start", "%program", "Kl. %start"},
        {"title naming the template's own placeholder", "%program", "%program", "%program"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Reload();
        WriteCacheFile("DR1.txt", GuideText(EveningShows(row.title), "Fredag", "24:00", 3));
        EXPECT_EQ(Overview("dr1", "0", row.visning), row.answer + LinkSuffix(3));
    }
}

TEST_F(BadInput, OddNummer) {
    struct Row {
        const char* nummer;
        std::string answer;
    };
    const std::string noNext = "Ingen Næste Udsendelse" + LinkSuffix(3);
    const Row rows[] = {
        {"2147483648", noNext},   // clamped to the largest number: far past the day
        {"-2147483649", noNext},  // clamped to the smallest: no show before now
        {"-0", "Fil 4" + LinkSuffix(3)},
        {"1e9", noNext},
        {" 7 ", "Fil 11" + LinkSuffix(3)},
        {"2.5", "Fil 6" + LinkSuffix(3)},  // a half goes to the even neighbour
        {"3.5", "Fil 8" + LinkSuffix(3)},
        {"abc", "Fil 4" + LinkSuffix(3)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.nummer);
        Reload();
        WriteCacheFile("DR1.txt", GuideText(EveningShows(), "Fredag", "24:00", 3));
        EXPECT_EQ(Overview("DR1", row.nummer, "%program"), row.answer);
    }
}

TEST_F(BadInput, OddKanal) {
    struct Row {
        const char* name;
        std::string kanal;
        std::string programId;  // added to the table under the channel key; empty: none
        std::string answer;
        std::set<std::string> files;
    };
    const std::string error = "Error GetProgramID";
    const std::string longName(300, 'K');
    const Row rows[] = {
        {"300 characters, not in the table", longName, "", error, {}},
        // The file name is longer than any file system allows: the write
        // fails, nothing is loaded and every stale call downloads again.
        {"300 characters, in the table", longName, "3", "Ingen Nuværende Udsendelse" + LinkSuffix(3), {}},
        {"path characters, not in the table", "..\\..\\Windows\\win", "", error, {}},
        {"path characters, in the table",
         "..\\..\\Windows\\win",
         "3",
         "Net 4" + LinkSuffix(3),
         {"Sendora/..%5C..%5CWINDOWS%5CWIN.txt"}},
        {"device name", "con", "3", "Net 4" + LinkSuffix(3), {"Sendora/%43ON.txt"}},
        {"only blanks is TV2", "   ", "", "Net 4" + LinkSuffix(1), {"Sendora/TV2.txt"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Reload();
        if (!row.programId.empty())
            fake::RegistrySet(settings::ProgramIdKey, text::UpperAscii(row.kanal), row.programId);
        EXPECT_EQ(Overview(row.kanal, "0", "%program"), row.answer);
        EXPECT_EQ(FilesWritten(), row.files);
    }
}

TEST_F(BadInput, LongSettingValues) {
    WriteCacheFile("DR1.txt", GuideText(EveningShows(), "Fredag", "24:00", 3));
    std::string longTemplate;
    while (longTemplate.size() < 5000) longTemplate += "%program ";
    fake::RegistrySet(settings::SettingsKey, "DefaultString", longTemplate);
    std::string expected;
    for (size_t at = 0; at < longTemplate.size(); at += 9) expected += "Fil 4 ";
    EXPECT_EQ(Overview("DR1", "0", ""), expected + LinkSuffix(3));

    std::string longNoShow(5000, 'n');
    fake::RegistrySet(settings::SettingsKey, "NoNextShow", longNoShow);
    EXPECT_EQ(Overview("DR1", "50", "%program", 2), longNoShow + LinkSuffix(3));

    // A program id of 5,000 digits reads as the largest number there is.
    fake::RegistrySet(settings::ProgramIdKey, "LANG", "3" + std::string(4999, '0'));
    EXPECT_EQ(Overview("LANG", "0", "%program", 3), "Net 4" + LinkSuffix(2147483647));
}

TEST_F(BadInput, OddProgramIds) {
    struct Row {
        const char* id;
        int32_t number;  // as the page link and the guide table's index
    };
    const Row rows[] = {{"abc", 0}, {"-1", -1}, {"1000", 1000}, {"00001", 1}, {" 42x", 42}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        Reload();
        fake::RegistrySet(settings::ProgramIdKey, "ODD", row.id);
        EXPECT_EQ(Overview("odd", "0", "%program"), "Net 4" + LinkSuffix(row.number));
        ASSERT_EQ(fake::HttpRequests().size(), 1u);
        // The id goes into the request as it stands in the table.
        EXPECT_NE(fake::HttpRequests()[0].url.find("&KanalID=" + std::string(row.id) + "&"),
                  std::string::npos)
            << fake::HttpRequests()[0].url;
        EXPECT_EQ(FilesWritten(), std::set<std::string>{"Sendora/ODD.txt"});
    }
}

TEST_F(BadInput, ProgramIdsThatShareANumberShareTheLoadedGuide) {
    // The loaded guides are indexed by the id's number: "00001" is TV2's 1.
    WriteCacheFile("TV2.txt", GuideText(EveningShows("TV2 nu"), "Fredag", "24:00", 1));
    fake::RegistrySet(settings::ProgramIdKey, "NUL1", "00001");
    EXPECT_EQ(Overview("TV2", "0", "%program", 1), "TV2 nu" + LinkSuffix(1));
    EXPECT_EQ(Overview("NUL1", "0", "%program", 2), "TV2 nu" + LinkSuffix(1));
    EXPECT_TRUE(fake::HttpRequests().empty());
}

TEST_F(BadInput, InstanceNumbersAtTheEdges) {
    WriteCacheFile("DR1.txt", GuideText(EveningShows(), "Fredag", "24:00", 3));
    WriteCacheFile("TV2.txt", GuideText(EveningShows("TV2 nu"), "Fredag", "24:00", 1));
    const int32_t instances[] = {999, 1000, 32767, -32768, 0, -1};
    for (size_t i = 0; i < std::size(instances); ++i) {
        SCOPED_TRACE(instances[i]);
        const char* kanal = i % 2 ? "TV2" : "DR1";
        EXPECT_EQ(Overview(kanal, "0", "%program", instances[i]),
                  std::string(i % 2 ? "TV2 nu" : "Fil 4") + LinkSuffix(i % 2 ? 1 : 3));
    }
    // Each kept its own answer: within the minute a call gives it back
    // without a lookup, though the loaded guides have changed meanwhile.
    const std::string newGuide = GuideText(EveningShows("Ny"), "Fredag", "24:00", 3);
    guide::SetGuideText(1, newGuide);
    guide::SetGuideText(3, newGuide);
    fake::SetNow(At(Friday, 20, 15, 59));
    for (size_t i = 0; i < std::size(instances); ++i) {
        SCOPED_TRACE(instances[i]);
        const char* kanal = i % 2 ? "TV2" : "DR1";
        EXPECT_EQ(Overview(kanal, "0", "%program", instances[i]),
                  std::string(i % 2 ? "TV2 nu" : "Fil 4") + LinkSuffix(i % 2 ? 1 : 3));
    }
    fake::SetNow(At(Friday, 20, 16, 1));
    EXPECT_EQ(Overview("DR1", "0", "%program", 32767), "Ny" + LinkSuffix(3));
}

}  // namespace
