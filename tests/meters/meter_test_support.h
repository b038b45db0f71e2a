// A loaded plug-in over the platform doubles, for the meter function tests:
// a host folder of its own, the built-in program ids (TV2 = 1, DR1 = 3,
// DR2 = 4, TV2ØST = 23), and guide texts built from a few show rows.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "guide/listings_host.h"
#include "load/startup.h"
#include "meters/instance_cache.h"
#include "platform/fake/fakes.h"
#include "settings/settings_store.h"

namespace meters_test {

struct Show {
    std::string start;
    std::string end;
    std::string title;
    std::string description = "N/A";
    std::string category = "N/A";
};

// A guide text in the cache file's layout, as CACHETVGUIDE loads it.
inline std::string GuideText(const std::vector<Show>& shows, const std::string& day = "Fredag",
                             const std::string& lastDayEnd = "24:20", int listingId = 1) {
    std::string text = "[Data fra http://" + std::string(guide::ListingsHost()) + "/tv/ for TV2 " + day +
                       " opdateret d. 18/10/2024 kl. 06:00:00]\r\n";
    for (const Show& show : shows)
        text += "==" + show.start + "##" + show.end + "##" + show.title + "##" + show.description + "##" +
                show.category + "##KanalID=" + std::to_string(listingId) + "###\r\n";
    text += "[Channel Info: Day = \"" + day + "\" LastDayEnd = \"" + lastDayEnd + "\"]\r\n";
    return text;
}

// A local time in the week of Sunday 13 October 2024: weekday 0 is Sunday.
inline platform::LocalTime At(int weekday, int hour, int minute, int second = 0, int millisecond = 0) {
    return platform::LocalTime{2024, 10, 13 + weekday, weekday, hour, minute, second, millisecond};
}

inline constexpr int Sunday = 0;
inline constexpr int Friday = 5;
inline constexpr int Saturday = 6;

// The channel page link that ends the answers of "Program Oversigt".
inline std::string LinkSuffix(int programId) {
    return "%lhttp://" + std::string(guide::ListingsHost()) +
           "/tv/?Periode=2&Dato=0&KanalID=" + std::to_string(programId);
}

class MeterTest : public ::testing::Test {
protected:
    void SetUp() override { Load("0"); }

    // A fresh load with the "Log" setting at `logLevel`, on Friday 20:15.
    void Load(const std::string& logLevel) {
        fake::Reset();
        folder_ = fake::MakeTempFolder();
        fake::SetHostExecutablePath(folder_ + "\\host.exe");
        fake::RegistrySet(settings::SettingsKey, "Log", logLevel);
        load::RunLoadSequence();
        fake::SetNow(At(Friday, 20, 15));
    }

    std::string Log() const {
        std::ifstream in(folder_ + "/Sendora.log", std::ios::binary);
        std::ostringstream all;
        all << in.rdbuf();
        return all.str();
    }

    static int Occurrences(const std::string& text, const std::string& what) {
        int count = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
        return count;
    }

    std::string folder_;
};

}  // namespace meters_test
