// The guide acquisition of one channel without the network: scraping a
// listing page into show lines, then tagging it from all 22 category pages,
// which between them list every show, and the final placeholder rule. The
// pages have the site's shape; their sizes are reported as counters, and the
// bytes of all 23 pages as the processed bytes.
//
// Beside each, its limit on the same pages: one memmem pass (a marker of
// the page's shape that the page does not hold, five bytes as "<div>", so
// every byte is looked at once) and one memchr pass (a byte the page does
// not hold), what any scan for the page's markers costs at the least.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "guide/category_scraper.h"
#include "guide/listing_scraper.h"
#include "settings/category_table.h"
#include "text/text.h"

namespace {

const char* const PageHead =
    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\n<html>\n<head>\n"
    "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\">\n"
    "<title>TV-oversigt: DR1</title>\n<style type=\"text/css\">\n"
    "body { font-family: Verdana, Arial, sans-serif; font-size: 11px; background: #ffffff; }\n"
    "table.top { width: 100%; border-collapse: collapse; }\n"
    "td.kanal { font-weight: bold; color: #003366; padding: 4px; }\n"
    "b { display: inline-block; width: 40px; }\n"
    "span { display: block; color: #555555; margin-left: 40px; }\n</style>\n</head>\n<body>\n"
    "<table class=\"top\"><tr><td class=\"kanal\">DR1&nbsp;&nbsp;Fredag d. 18. oktober 2024</td></tr>\n"
    "</table>\n";

// Start texts that differ for every show of a long day: HH:MM:SS, 20
// seconds apart from 00:00:00 (4,000 shows fill 22 hours).
std::string StartText(int show) {
    int seconds = 20 * show;
    return text::TwoDigits(seconds / 3600) + ":" + text::TwoDigits(seconds / 60 % 60) + ":" +
           text::TwoDigits(seconds % 60);
}

std::string ShowEntry(int show) {
    std::string n = std::to_string(show);
    return "<div><b>" + StartText(show) + "</b><a href=\"#\" onclick=\"vis(" + n + ")\">Udsendelse " + n +
           "</a><span id=\"b" + n + "\">En beskrivelse af udsendelse " + n +
           " på et par linjer.</span></div>\n";
}

struct Pages {
    std::string listing;
    std::vector<std::string> categories;  // in CategoryTable order; show i belongs to category i % 22
    size_t bytes = 0;
};

Pages MakePages(int shows) {
    Pages pages;
    pages.listing = PageHead;
    pages.categories.assign(settings::CategoryTable.size(), PageHead);
    for (int show = 0; show < shows; ++show) {
        pages.listing += ShowEntry(show);
        pages.categories[show % pages.categories.size()] += ShowEntry(show);
    }
    pages.bytes = pages.listing.size();
    for (std::string& page : pages.categories) {
        page += "</body>\n</html>\n";
        pages.bytes += page.size();
    }
    pages.listing += "</body>\n</html>\n";
    return pages;
}

std::string AcquireGuide(const Pages& pages) {
    platform::LocalTime now{2024, 10, 18, 5, 12, 0, 0, 0};
    std::string guide = guide::ScrapeListingPage(pages.listing, "DR1", "3", "0", now).guideText;
    // As a download tags them: all pages together.
    std::vector<guide::CategoryPageText> categoryPages;
    for (size_t i = 0; i < pages.categories.size(); ++i)
        categoryPages.push_back({pages.categories[i], settings::CategoryTable[i].label});
    guide = guide::TagFromCategoryPages(std::move(guide), categoryPages);
    return text::ReplaceEvery(guide, "[category]", "N/A");
}

void ScrapeAndTagAllCategories(benchmark::State& state) {
    const int shows = static_cast<int>(state.range(0));
    Pages pages = MakePages(shows);
    // Every show is listed by one category and must come out labelled.
    std::string guide = AcquireGuide(pages);
    size_t lines = 0;
    for (size_t at = guide.find("###\r\n"); at != std::string::npos; at = guide.find("###\r\n", at + 1))
        ++lines;
    if (lines != static_cast<size_t>(shows) || guide.find("##N/A##KanalID") != std::string::npos) {
        std::fprintf(stderr, "%zu show lines for %d shows, or a show without its category\n", lines, shows);
        std::abort();
    }
    for (auto _ : state) benchmark::DoNotOptimize(AcquireGuide(pages).data());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(pages.bytes));
    state.counters["listing_page_bytes"] = static_cast<double>(pages.listing.size());
    state.counters["all_pages_bytes"] = static_cast<double>(pages.bytes);
    state.counters["guide_bytes"] = static_cast<double>(guide.size());
}
BENCHMARK(ScrapeAndTagAllCategories)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

// The 22 category pages alone, over a guide text already scraped.
void TagAllCategories(benchmark::State& state) {
    const int shows = static_cast<int>(state.range(0));
    Pages pages = MakePages(shows);
    platform::LocalTime now{2024, 10, 18, 5, 12, 0, 0, 0};
    const std::string scraped = guide::ScrapeListingPage(pages.listing, "DR1", "3", "0", now).guideText;
    for (auto _ : state) {
        std::string guide = scraped;
        for (size_t i = 0; i < pages.categories.size(); ++i)
            guide = guide::TagFromCategoryPage(pages.categories[i],
                                               std::string(settings::CategoryTable[i].label), std::move(guide));
        benchmark::DoNotOptimize(guide.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(pages.bytes - pages.listing.size()));
}
BENCHMARK(TagAllCategories)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

// The same 22 pages tagged together (TagFromCategoryPages): the show lines
// are found once for all of them and the labels written in one pass.
void TagAllCategoriesTogether(benchmark::State& state) {
    const int shows = static_cast<int>(state.range(0));
    Pages pages = MakePages(shows);
    platform::LocalTime now{2024, 10, 18, 5, 12, 0, 0, 0};
    const std::string scraped = guide::ScrapeListingPage(pages.listing, "DR1", "3", "0", now).guideText;
    std::vector<guide::CategoryPageText> categoryPages;
    for (size_t i = 0; i < pages.categories.size(); ++i)
        categoryPages.push_back({pages.categories[i], settings::CategoryTable[i].label});
    // The same text as one page after another, every show labelled.
    std::string together = guide::TagFromCategoryPages(scraped, categoryPages);
    std::string oneByOne = scraped;
    for (size_t i = 0; i < pages.categories.size(); ++i)
        oneByOne = guide::TagFromCategoryPage(pages.categories[i], std::string(settings::CategoryTable[i].label),
                                              std::move(oneByOne));
    if (together != oneByOne || together.find("[category]") != std::string::npos) {
        std::fprintf(stderr, "tagging together differs from one page after another\n");
        std::abort();
    }
    for (auto _ : state) {
        std::string guide = scraped;
        benchmark::DoNotOptimize(guide::TagFromCategoryPages(std::move(guide), categoryPages).data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(pages.bytes - pages.listing.size()));
}
BENCHMARK(TagAllCategoriesTogether)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

// A listing page of about `bytes` bytes, filled with shows (start texts
// stay distinct past 24 hours: the hour keeps counting).
std::string ListingPageOfSize(size_t bytes, int& shows) {
    std::string page = PageHead;
    shows = 0;
    while (page.size() < bytes) page += ShowEntry(shows++);
    return page + "</body>\n</html>\n";
}

// The limits: one pass of memmem, or of memchr, over each page.
constexpr char AbsentMarker[] = "<dvi>";

void MemmemOver(const std::vector<const std::string*>& pages) {
    for (const std::string* page : pages)
        benchmark::DoNotOptimize(memmem(page->data(), page->size(), AbsentMarker, sizeof AbsentMarker - 1));
}

void MemchrOver(const std::vector<const std::string*>& pages) {
    for (const std::string* page : pages) benchmark::DoNotOptimize(std::memchr(page->data(), '\0', page->size()));
}

void CheckAbsent(const std::vector<const std::string*>& pages) {
    for (const std::string* page : pages)
        if (page->find(AbsentMarker) != std::string::npos || page->find('\0') != std::string::npos) {
            std::fprintf(stderr, "the page holds what the limit's pass looks for\n");
            std::abort();
        }
}

template <void (*Pass)(const std::vector<const std::string*>&)>
void RunPass(benchmark::State& state, const std::vector<const std::string*>& pages) {
    CheckAbsent(pages);
    size_t bytes = 0;
    for (const std::string* page : pages) bytes += page->size();
    for (auto _ : state) Pass(pages);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}

void MemmemPassListingPage(benchmark::State& state) {
    int shows = 0;
    std::string page = ListingPageOfSize(static_cast<size_t>(state.range(0)), shows);
    RunPass<MemmemOver>(state, {&page});
}
BENCHMARK(MemmemPassListingPage)->Arg(100 << 10)->Arg(1 << 20)->Arg(10 << 20)->Unit(benchmark::kMillisecond);

void MemchrPassListingPage(benchmark::State& state) {
    int shows = 0;
    std::string page = ListingPageOfSize(static_cast<size_t>(state.range(0)), shows);
    RunPass<MemchrOver>(state, {&page});
}
BENCHMARK(MemchrPassListingPage)->Arg(100 << 10)->Arg(1 << 20)->Arg(10 << 20)->Unit(benchmark::kMillisecond);

// Over the 22 category pages, and over those and the listing page.
std::vector<const std::string*> PagesOf(const Pages& pages, bool withListing) {
    std::vector<const std::string*> all;
    if (withListing) all.push_back(&pages.listing);
    for (const std::string& page : pages.categories) all.push_back(&page);
    return all;
}

void MemmemPassCategoryPages(benchmark::State& state) {
    Pages pages = MakePages(static_cast<int>(state.range(0)));
    RunPass<MemmemOver>(state, PagesOf(pages, false));
}
BENCHMARK(MemmemPassCategoryPages)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

void MemmemPassAllPages(benchmark::State& state) {
    Pages pages = MakePages(static_cast<int>(state.range(0)));
    RunPass<MemmemOver>(state, PagesOf(pages, true));
}
BENCHMARK(MemmemPassAllPages)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

// Scraping one listing page of about `range(0)` bytes.
void ScrapeListingPage(benchmark::State& state) {
    int shows = 0;
    std::string page = ListingPageOfSize(static_cast<size_t>(state.range(0)), shows);
    platform::LocalTime now{2024, 10, 18, 5, 12, 0, 0, 0};
    std::string guide = guide::ScrapeListingPage(page, "DR1", "3", "0", now).guideText;
    size_t lines = 0;
    for (size_t at = guide.find("###\r\n"); at != std::string::npos; at = guide.find("###\r\n", at + 1))
        ++lines;
    if (lines != static_cast<size_t>(shows)) {
        std::fprintf(stderr, "%zu show lines for %d shows\n", lines, shows);
        std::abort();
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(guide::ScrapeListingPage(page, "DR1", "3", "0", now).guideText.data());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(page.size()));
    state.counters["shows"] = shows;
}
BENCHMARK(ScrapeListingPage)->Arg(100 << 10)->Arg(1 << 20)->Arg(10 << 20)->Unit(benchmark::kMillisecond);

}  // namespace
