// The listing scraper against its first, step-by-step version
// (listing_scraper_reference.h): byte for byte the same guide text on the
// fixture pages, on the sample site's pages (normal and faulty), on pages of
// the benchmark's shape, and on many pages cut, repeated and spliced with
// the scan's markers.
#include "tests/guide/listing_scraper_reference.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "guide/listing_scraper.h"
#include "tests/guide/guide_test_support.h"
#include "text/text.h"

namespace {

const platform::LocalTime Friday{2024, 10, 18, 5, 12, 0, 0, 0};

// Compares both scrapers on one page with the last-day ends and listing
// ids that take different paths; true when they agree.
::testing::AssertionResult SameGuide(const std::string& page) {
    for (const char* lastDayEnd : {"0", "24:20"}) {
        for (const char* listingId : {"3", " 1 2 "}) {
            guide::ScrapedListing fast = guide::ScrapeListingPage(page, "DR1", listingId, lastDayEnd, Friday);
            guide::ScrapedListing slow =
                reference::ScrapeListingPage(page, "DR1", listingId, lastDayEnd, Friday);
            if (fast.guideText != slow.guideText || fast.dayText != slow.dayText)
                return ::testing::AssertionFailure()
                       << "last-day end " << lastDayEnd << ", listing id \"" << listingId << "\": got\n"
                       << fast.guideText << "\nexpected\n"
                       << slow.guideText;
        }
    }
    return ::testing::AssertionSuccess();
}

std::vector<std::string> PagesIn(const std::string& folder, const std::string& suffix) {
    std::vector<std::string> paths;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::string path = entry.path().string();
        if (path.size() >= suffix.size() &&
            path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0)
            paths.push_back(path);
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

TEST(ListingScraperReference, FixturePagesGiveTheSameGuide) {
    std::vector<std::string> pages = PagesIn(SENDORA_FIXTURES_DIR, ".html");
    ASSERT_GE(pages.size(), 10u);
    for (const std::string& path : pages) {
        SCOPED_TRACE(path);
        std::string page = guide_test::ReadBytes(path);
        EXPECT_TRUE(SameGuide(page));
        EXPECT_TRUE(SameGuide(page.substr(page.find('\n') + 1)));
    }
}

TEST(ListingScraperReference, SitePagesGiveTheSameGuide) {
    size_t compared = 0;
    for (const char* folder : {"/month", "/faults"}) {
        for (const std::string& path : PagesIn(SENDORA_SITE_PAGES_DIR + std::string(folder), ".html")) {
            SCOPED_TRACE(path);
            EXPECT_TRUE(SameGuide(guide_test::ReadBytes(path)));
            ++compared;
        }
    }
    // The month's listing and category pages of 8 channels and the faults'.
    EXPECT_GE(compared, 1000u);
}

// Shows in the benchmark's shape, with start texts that differ.
std::string BenchmarkPage(int shows) {
    std::string page = "<html><head><title>TV</title></head><body>" + std::string(500, ' ') +
                       "<table><tr><td>DR1&nbsp;&nbsp;Fredag d. 18. oktober 2024</td></tr>\n</table>\n";
    for (int show = 0; show < shows; ++show) {
        std::string n = std::to_string(show);
        int seconds = 20 * show;
        page += "<div><b>" + text::TwoDigits(seconds / 3600) + ":" + text::TwoDigits(seconds / 60 % 60) +
                ":" + text::TwoDigits(seconds % 60) + "</b><a href=\"#\" onclick=\"vis(" + n +
                ")\">Udsendelse " + n + "</a><span id=\"b" + n + "\">En beskrivelse af udsendelse " + n +
                "</span></div>\n";
    }
    return page + "</body></html>\n";
}

TEST(ListingScraperReference, BenchmarkPagesGiveTheSameGuide) {
    for (int shows : {0, 1, 2, 3, 50, 700}) {
        SCOPED_TRACE(shows);
        EXPECT_TRUE(SameGuide(BenchmarkPage(shows)));
    }
}

// A field is copied 16 bytes at a time and looked at in the same pass for
// control characters and "#": fields of every length up to three copies,
// with one such byte at every place (or none), in pages that go on after
// the field and in pages cut right after it, where the copy cannot read
// ahead.
TEST(ListingScraperReference, FieldsOfEveryLengthWithASpecialByteAnywhere) {
    auto show = [](const std::string& start, const std::string& title, const std::string& description) {
        return "<div><b>" + start + "</b><a onclick=\"v()\">" + title + "</a><span id=\"b\">" + description +
               "</span></div>\n";
    };
    for (size_t length = 0; length <= 48; ++length) {
        for (char special : {'\r', '#', '\x7F', '\x1F', '\0'}) {
            for (size_t at = 0; at <= length; ++at) {
                std::string field(length, 'a');
                if (at < length) field[at] = special;  // at == length: none
                SCOPED_TRACE(::testing::Message() << "length " << length << ", byte " << int(special) << " at " << at);
                std::string head = std::string(520, ' ') + "</table>\n";
                std::string page = head + show("10:00", field, "Om") + show(field, "T", field) +
                                   show("11:00", "Slut", field);
                EXPECT_TRUE(SameGuide(page));
                EXPECT_TRUE(SameGuide(page.substr(0, page.size() - 14)));  // ends right after the field
                EXPECT_TRUE(SameGuide(head + show("09:00", "A", "B") + "<div><b>" + field));
            }
        }
    }
}

// The markers are found by a pair of their bytes ("k=" and "d=" at the end
// of the attributes, "<d" at the start of "<div>") 16 bytes at a time:
// each marker at every place against those 16 bytes, behind look-alikes
// that hold the pair but not the marker, and at the very end of the page.
TEST(ListingScraperReference, MarkersAtEveryPlaceBehindLookAlikes) {
    const char* const lookAlikes[] = {"", "k=", "lick=", "d=", "<d", "<di", "<dv>", "ik=d=<d", "=<d=k"};
    for (const char* lookAlike : lookAlikes) {
        for (size_t offset = 0; offset < 40; ++offset) {
            SCOPED_TRACE(::testing::Message() << "look-alike \"" << lookAlike << "\", offset " << offset);
            std::string pad(offset, 'x');
            std::string page = std::string(520, ' ') + "</table>" + pad + lookAlike + "<div><b>20:00</b>" + pad +
                               lookAlike + "<a onclick=\"v()\">T</a>" + pad + lookAlike + "<span id=\"b\">D" +
                               "</span></div>" + pad + lookAlike + "<div><b>21:00</b><a onclick=";
            EXPECT_TRUE(SameGuide(page));
            EXPECT_TRUE(SameGuide(page + "x>T2</a><span id=\"c\">D2</span></div><div"));
            // Cut anywhere in the last show: its ">" or "<" the page's last byte, or missing.
            std::string whole = page + "x>T2</a><span id=\"c\">D2</span></div><div><b>22:00</b>";
            for (size_t cut = 1; cut < 40; ++cut) EXPECT_TRUE(SameGuide(whole.substr(0, whole.size() - cut)));
        }
    }
}

// A guide text longer than its page: long start texts stand in two lines
// each (as the start of one and the end of the one before), so the text
// outgrows what was reserved for it.
TEST(ListingScraperReference, GuideTextsLongerThanTheirPage) {
    std::string page = std::string(520, ' ') + "</table>\n";
    for (int i = 0; i < 300; ++i)
        page += "<div><b>" + std::string(900 + i, static_cast<char>('A' + i % 26)) +
                "</b><a onclick=x>T</a><span id=y></span></div>";
    guide::ScrapedListing fast = guide::ScrapeListingPage(page, "DR1", "3", "0", Friday);
    EXPECT_GT(fast.guideText.size(), page.size() * 3 / 2);
    EXPECT_TRUE(SameGuide(page));
}

// Pieces that make the scan take its other paths: markers found out of
// place or missing, empty fields, hashes and the ends that the show-block
// rules rewrite, line breaks inside fields.
const char* const Splices[] = {
    "<div>",        "<div>>",       ">",           "<",
    "onclick=",     "id=",          "</table>",    "#",
    "##",           "###",          "####",        "24:",
    "#24:",         "0:",           "#0:",         "\r\n",
    "\r",           "==",           "[category]",  "<div><b>0:10</b>",
    "<div><b>24:",  "<div><b></b>", "onclick=\">", "id=\"x\"></span>",
    "&nbsp;&nbsp;", " d.",          "=",           "<d",
    "iv>",
};

std::string Mutated(const std::string& page, std::mt19937& random) {
    std::string out = page;
    int edits = 1 + static_cast<int>(random() % 6);
    for (int i = 0; i < edits; ++i) {
        size_t at = out.empty() ? 0 : random() % (out.size() + 1);
        switch (random() % 5) {
            case 0: {  // cut a stretch
                size_t length = random() % 200;
                out.erase(at, length);
                break;
            }
            case 1:  // splice in a marker
                out.insert(at, Splices[random() % std::size(Splices)]);
                break;
            case 2: {  // repeat a stretch
                size_t length = random() % 300;
                out.insert(at, out.substr(at, length));
                break;
            }
            case 3:  // cut the page short
                out.resize(at);
                break;
            default:  // one byte of any value
                if (!out.empty()) out[at % out.size()] = static_cast<char>(random() % 256);
                break;
        }
    }
    return out;
}

TEST(ListingScraperReference, MutatedPagesGiveTheSameGuide) {
    std::vector<std::string> bases;
    for (const std::string& path : PagesIn(SENDORA_FIXTURES_DIR, ".html"))
        bases.push_back(guide_test::ReadBytes(path));
    for (const std::string& path :
         PagesIn(SENDORA_SITE_PAGES_DIR + std::string("/faults"), "_2024-10-18.html"))
        bases.push_back(guide_test::ReadBytes(path));
    bases.push_back(BenchmarkPage(12));
    std::mt19937 random(20241018);
    int failures = 0;
    for (int round = 0; round < 20000 && failures < 3; ++round) {
        std::string page = Mutated(bases[round % bases.size()], random);
        ::testing::AssertionResult same = SameGuide(page);
        if (!same) {
            ++failures;
            ADD_FAILURE() << "round " << round << ", page:\n" << page << "\n" << same.message();
        }
    }
}

}  // namespace
