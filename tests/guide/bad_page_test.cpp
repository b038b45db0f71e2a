// Bad listing pages end to end: served by the HTTP double, downloaded with
// DOWNLOADTVGUIDE and written as the cache file. Every page ends, writes one
// file in the cache folder and nothing else, and keeps its channel info line;
// each row says how many show lines the user gets.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "guide/channel_download.h"
#include "guide/listing_scraper.h"
#include "tests/guide/guide_test_support.h"

namespace {

struct PageShape {
    bool nbsp = true;          // "&nbsp;&nbsp;" before the weekday
    bool dateDot = true;       // "d." after the weekday
    bool table = true;         // "</table>" before the shows
    bool div = true;           // shows in "<div>"; otherwise in "<p>"
    int noTitleAt = -1;        // this show lacks its onclick= element
    int noDescriptionAt = -1;  // this show lacks its id= element
    std::string tail;          // after the five shows, before the footer: a broken last entry
    std::string headFiller = std::string(600, 'x');
    std::string title = "Titel";
};

const char* const Starts[] = {"06:00", "08:30", "12:00", "18:00", "23:10"};

// A page in the listings site's shape with five shows, then `shape.tail`.
std::string Page(const PageShape& shape) {
    std::string page = "<!DOCTYPE HTML><html><head><title>TV</title><!-- " + shape.headFiller +
                       " --></head><body>\n<table class=\"top\"><tr><td class=\"kanal\">DR1" +
                       (shape.nbsp ? "&nbsp;&nbsp;" : " ") + "Fredag " + (shape.dateDot ? "d. " : "") +
                       "18. oktober 2024</td></tr>" + (shape.table ? "</table>" : "") + "\n";
    const std::string open = shape.div ? "<div>" : "<p>";
    for (int i = 0; i < 5; ++i) {
        page += open + "<b>" + Starts[i] + "</b>";
        if (i != shape.noTitleAt)
            page += "<a href=\"#\" onclick=\"vis(" + std::to_string(i) + ")\">" + shape.title + " " +
                    std::to_string(i) + "</a>";
        if (i != shape.noDescriptionAt)
            page += "<span id=\"b" + std::to_string(i) + "\">Beskrivelse " + std::to_string(i) + "</span>";
        page += shape.div ? "</div>\n" : "</p>\n";
    }
    return page + shape.tail + "<p class=\"fod\">slut</p></body></html>";
}

class BadPage : public guide_test::LoadedPlugin {
protected:
    // Downloads DR1 from `page` and gives its cache file.
    std::string Download(const std::string& page) {
        Serve(page);
        guide::DOWNLOADTVGUIDE("DR1", "0", "0");
        return ReadCacheFile("DR1.txt");
    }

    // Every file below the host folder, relative to it.
    std::set<std::string> FilesWritten() const {
        std::set<std::string> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder_))
            if (entry.is_regular_file())
                files.insert(std::filesystem::relative(entry.path(), folder_).generic_string());
        return files;
    }

    static int ShowLines(const std::string& file) {
        int count = 0;
        for (size_t at = file.find("\r\n=="); at != std::string::npos; at = file.find("\r\n==", at + 1))
            ++count;
        return count;
    }
};

TEST_F(BadPage, EveryShapeEndsAndWritesOnlyItsCacheFile) {
    struct Row {
        const char* name;
        PageShape shape;
        int showLines;
        const char* what;  // what the user gets
    };
    auto with = [](auto change) {
        PageShape shape;
        change(shape);
        return shape;
    };
    const Row rows[] = {
        {"well-formed", PageShape{}, 5, "all five shows"},
        {"no &nbsp;&nbsp;", with([](PageShape& s) { s.nbsp = false; }), 5,
         "the shows, with a Day cut from the page head"},
        {"no d. after the weekday", with([](PageShape& s) { s.dateDot = false; }), 5,
         "the shows, with a Day running to the end of the page"},
        {"no </table>", with([](PageShape& s) { s.table = false; }), 5,
         "the first line starts with head text, the others are right"},
        {"shows in <p>", with([](PageShape& s) { s.div = false; }), 1,
         "one line of head text: no show is found"},
        {"middle show without title", with([](PageShape& s) { s.noTitleAt = 2; }), 4,
         "the show takes the next one's title and description, which is then skipped"},
        {"middle show without description", with([](PageShape& s) { s.noDescriptionAt = 2; }), 4,
         "the show takes the next one's description, which is then skipped"},
        {"show before the last without description", with([](PageShape& s) { s.noDescriptionAt = 3; }), 4,
         "the scan would wrap round for ever; it keeps one pass through the page"},
        {"last <div> with no > after it", with([](PageShape& s) { s.tail = "<div>"; }), 6,
         "a sixth line with an empty start and the first show's title"},
        {"last start with no < after it", with([](PageShape& s) { s.tail = "<div><b>23:50"; }), 6,
         "a sixth line whose start runs to the end of the page"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SetUp();
        std::string page = Page(row.shape);
        // A broken last entry ends the page: nothing follows it.
        if (!row.shape.tail.empty()) page.resize(page.rfind(row.shape.tail) + row.shape.tail.size());
        std::string file = Download(page);
        EXPECT_EQ(ShowLines(file), row.showLines) << row.what << "\n" << file;
        EXPECT_NE(file.find("[Channel Info: Day = \""), std::string::npos);
        EXPECT_EQ(file.substr(file.size() - 2), "\r\n");
        EXPECT_EQ(FilesWritten(), std::set<std::string>{"Sendora/DR1.txt"});
    }
}

TEST_F(BadPage, AWellFormedPageGivesItsShowsAndDay) {
    std::string file = Download(Page({}));
    EXPECT_NE(file.find("\r\n==06:00##08:30##Titel 0##Beskrivelse 0##N/A##KanalID=3###\r\n"),
              std::string::npos);
    EXPECT_NE(file.find("[Channel Info: Day = \"Fredag\" LastDayEnd = \"23:45\"]"), std::string::npos)
        << file;
}

// The transfers take a page of up to 8 MiB; a longer one is a failed
// download, whose file is the small one of an empty page.
TEST_F(BadPage, APageUpToTheSizeBoundGivesItsShowsAndALongerOneIsAFailedDownload) {
    const size_t pageBytes = Page({}).size();
    struct Row {
        const char* name;
        size_t filler;
        int showLines;
        const char* day;
    };
    const Row rows[] = {
        {"8 MiB exactly", platform::MostPageBytes - pageBytes + 600, 5, "Fredag"},
        {"one byte more", platform::MostPageBytes - pageBytes + 601, 1, ""},
        {"50 MB", 50 * 1024 * 1024, 1, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SetUp();
        PageShape shape;
        shape.headFiller = std::string(row.filler, 'x');
        std::string file = Download(Page(shape));
        EXPECT_EQ(ShowLines(file), row.showLines);
        EXPECT_NE(file.find("Day = \"" + std::string(row.day) + "\""), std::string::npos);
        if (row.showLines == 1) {
            EXPECT_LT(file.size(), 1024u);
        }
    }
}

TEST_F(BadPage, BytesOutsideWindows1252AreKeptAsTheyCame) {
    // UTF-8 of "Łódź", the bytes Windows-1252 leaves undefined, and C1 bytes.
    PageShape shape;
    shape.title =
        "\xC5\x81\xC3\xB3"
        "d\xC5\xBA \x81\x8D\x8F\x90\x9D";
    std::string file = Download(Page(shape));
    EXPECT_EQ(ShowLines(file), 5);
    EXPECT_NE(file.find("##" + shape.title + " 0##"), std::string::npos);
}

TEST_F(BadPage, AnEmptyOrMarkerlessPageWritesTheDegenerateFile) {
    // The file after its source line: one placeholder show line and a
    // channel info line; a page of the day text's markers alone puts what
    // follows them into the start, title, description and day.
    const std::string placeholder = "==##00:35##N/A####N/A##KanalID=3###\r\n";
    struct Row {
        const char* page;
        std::string file;
    };
    const Row rows[] = {
        {"", placeholder + "[Channel Info: Day = \"\" LastDayEnd = \"00:35\"]\r\n"},
        {"<html>", placeholder + "[Channel Info: Day = \"\" LastDayEnd = \"00:35\"]\r\n"},
        {"</table>", placeholder + "[Channel Info: Day = \"\" LastDayEnd = \"00:35\"]\r\n"},
        {"<div>", placeholder + "[Channel Info: Day = \"\" LastDayEnd = \"00:35\"]\r\n"},
        {"&nbsp;&nbsp;d.",
         "==&nbsp;&nbsp;d.##00:35##&nbsp;&nbsp;d.##&nbsp;&nbsp;d.##N/A##KanalID=3###\r\n"
         "[Channel Info: Day = \"d.\" LastDayEnd = \"00:35\"]\r\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.page);
        SetUp();
        std::string file = Download(row.page);
        EXPECT_EQ(file.substr(file.find("\r\n") + 2), row.file);
        EXPECT_EQ(FilesWritten(), std::set<std::string>{"Sendora/DR1.txt"});
    }
}

}  // namespace
