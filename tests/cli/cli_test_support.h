// What the command's tests over the platform doubles share: a host folder of
// their own, a listings site of fixture pages that knows its day offsets, and
// one run of the command as the program makes it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/run.h"
#include "guide/listings_host.h"
#include "meters/listing_day.h"
#include "platform/fake/fakes.h"
#include "settings/settings_store.h"
#include "text/danish_weekdays.h"
#include "text/text.h"

namespace cli_test {

inline std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

inline void WriteBytes(const std::string& path, const std::string& data) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << data;
}

// A page of tests/fixtures without its first line, the note that says what
// the page exercises.
inline std::string FixturePage(const std::string& name) {
    std::string page = ReadBytes(std::string(SENDORA_FIXTURES_DIR) + name);
    EXPECT_FALSE(page.empty()) << "missing fixture " << name;
    return page.substr(page.find('\n') + 1);
}

// Friday 18 October 2024 at the given time of day.
inline platform::LocalTime Friday(int hour, int minute) { return {2024, 10, 18, 5, hour, minute, 0, 0}; }

class CommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        fake::Reset();
        folder_ = fake::MakeTempFolder();
        fake::SetHostExecutablePath(folder_ + "\\host.exe");
        fake::SetNow(Friday(20, 15));
        ServeListingDays();
    }

    // The site: listing_basic.html (shows at 19:30, 20:00, 23:45 and 23:50)
    // for every channel and day, its weekday that of the day asked for
    // (day offset "Dato" after the site's day, which begins at 05:00), so a
    // later day reads as the day it is. `empty` makes every page empty.
    void ServeListingDays(bool empty = false) {
        fake::SetHttpResponder([empty](const platform::HttpGet& request) -> std::string {
            if (empty) return {};
            size_t at = request.url.find("Dato=");
            int offset = at == std::string::npos ? 0 : std::stoi(request.url.substr(at + 5));
            platform::LocalTime now = platform::Now();
            int siteWeekday =
                now.hour * 3600 + now.minute * 60 + now.second > 5 * 3600 ? now.weekday : now.weekday + 6;
            std::string page = FixturePage("listing_basic.html");
            return text::ReplaceEvery(page, "Fredag",
                                      std::string(text::DanishWeekdayName(siteWeekday + offset)));
        });
    }

    // One run of `sendora` with these arguments (texts of the program);
    // what it wrote is in Out() and Err().
    int Run(const std::vector<std::string>& words, uint64_t runMilliseconds = cli::RunMilliseconds) {
        outBefore_ = fake::StandardOutput().size();
        errBefore_ = fake::StandardError().size();
        std::vector<platform::CommandArgument> arguments;
        for (const std::string& word : words) arguments.push_back({word, word});
        return cli::Run(arguments, runMilliseconds);
    }
    std::string Out() const { return fake::StandardOutput().substr(outBefore_); }
    std::string Err() const { return fake::StandardError().substr(errBefore_); }

    // Paths in the host folder, in the doubles' form.
    std::string CacheFile(const std::string& name) const { return folder_ + "/Sendora/" + name; }
    std::string DayFile(const std::string& name) const { return folder_ + "/Sendora/Dage/" + name; }
    std::string Log() const { return ReadBytes(folder_ + "/Sendora.log"); }

    std::vector<std::string> ListingUrls() const {
        std::vector<std::string> urls;
        for (const platform::HttpGet& request : fake::HttpRequests()) urls.push_back(request.url);
        return urls;
    }

    static std::string PageAddress(int listingId) {
        return "http://" + std::string(guide::ListingsHost()) +
               "/tv/?Periode=2&Dato=0&KanalID=" + std::to_string(listingId);
    }

    std::string folder_;
    size_t outBefore_ = 0;
    size_t errBefore_ = 0;
};

}  // namespace cli_test
