// A month of a skin in simulated time: 20 meters on 8 channels ("Program
// Oversigt" for the show on now and the next one, "ToolTip", "Ikon"),
// every meter called once a simulated minute for 30 days, over the doubles
// with the settable clock (the wall clock follows the waits of a meter
// call, the steady clock moves a minute between refreshes) and the sample
// site's own pages, served by URL from the folder tests/site_pages writes.
// Half the channels download with AdvancedDownload and three categories;
// from the second day on one channel's category pages, and from the third
// another's listing page, take longer than a meter call waits, so that a
// later call finishes their downloads (the first download of a channel,
// with no listing day in memory yet, stays within the wait).
//
//   1. Allocations counted by a replaced operator new.
//   2. The site: its pages by URL, its shows by listing day.
//   3. The skin: the channels and the meters.
//   4. The month, minute by minute, and what it must show.
//
// What it checks: exactly one download of each channel's listing page per
// listing day (none missed, none repeated) and with it the category pages
// of the channels that download them, and no others; every answer of the
// show on now is that show and never the no-show text (while a download
// outlasts its call, or at 05:00 when the old listing day's last show ends,
// only the no-show text is ruled out); the next show, the tooltip and the
// logo path likewise; the loaded guide text holds the site's listing day;
// and the memory in use stays flat: at the end of day 30 no more blocks
// are allocated than at the end of day 2.
#include <gtest/gtest.h>
#include <malloc.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "guide/downloads.h"
#include "guide/guide_text_table.h"
#include "load/startup.h"
#include "meters/instance_cache.h"
#include "meters/meter_functions.h"
#include "platform/fake/fakes.h"
#include "settings/program_id_table.h"
#include "settings/settings_store.h"
#include "text/text.h"

// 1. Allocations -------------------------------------------------------------

namespace {

long liveBlocks = 0;
long long liveBytes = 0;

}  // namespace

void* operator new(size_t size) {
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) throw std::bad_alloc();
    ++liveBlocks;
    liveBytes += static_cast<long long>(malloc_usable_size(block));
    return block;
}

void operator delete(void* block) noexcept {
    if (block == nullptr) return;
    --liveBlocks;
    liveBytes -= static_cast<long long>(malloc_usable_size(block));
    std::free(block);
}

void operator delete(void* block, size_t) noexcept { operator delete(block); }
void* operator new[](size_t size) { return operator new(size); }
void operator delete[](void* block) noexcept { operator delete(block); }
void operator delete[](void* block, size_t) noexcept { operator delete(block); }

namespace {

// 2. The site ----------------------------------------------------------------

using Days = std::chrono::sys_days;

std::string DateText(Days day) {
    std::chrono::year_month_day date(day);
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
    return text;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

std::string QueryValue(const std::string& url, const std::string& name) {
    size_t at = url.find("&" + name + "=");
    if (at == std::string::npos) at = url.find("?" + name + "=");
    if (at == std::string::npos) return {};
    size_t from = at + name.size() + 2;
    return url.substr(from, url.find('&', from) - from);
}

// The listing day of a request: the day that began at 05:00 today (or
// yesterday, before five), plus the Dato offset, as the site counts it.
Days ListingDayOf(Days today, int hour, int offset) {
    return today - std::chrono::days(hour < 5 ? 1 : 0) + std::chrono::days(offset);
}

struct Show {
    std::string start, end, title, description, category;
};

// The show lines of an expected guide text ("==start##end##title##...").
std::vector<Show> ShowsOf(const std::string& guide) {
    std::vector<Show> shows;
    for (size_t at = guide.find("=="); at != std::string::npos; at = guide.find("\r\n==", at)) {
        if (guide.compare(at, 2, "\r\n") == 0) at += 2;
        std::vector<std::string> fields;
        size_t from = at + 2;
        for (int i = 0; i < 5; ++i) {
            size_t to = guide.find("##", from);
            fields.push_back(guide.substr(from, to - from));
            from = to + 2;
        }
        shows.push_back({fields[0], fields[1], fields[2], fields[3], fields[4]});
        at = guide.find("###", at);
    }
    return shows;
}

// Minutes from the listing day's 05:00.
int DayMinutes(const std::string& clock) {
    int minutes = std::atoi(clock.substr(0, 2).c_str()) * 60 + std::atoi(clock.substr(3, 2).c_str());
    return minutes < 5 * 60 ? minutes + 24 * 60 - 5 * 60 : minutes - 5 * 60;
}

// The index of the show on at `clock` (its start at or before, the next
// one's after): a listing day covers 05:00 to 05:00.
size_t ShowOnAt(const std::vector<Show>& shows, const std::string& clock) {
    size_t on = 0;
    for (size_t i = 0; i < shows.size(); ++i)
        if (DayMinutes(shows[i].start) <= DayMinutes(clock)) on = i;
    return on;
}

// 3. The skin ----------------------------------------------------------------

struct Channel {
    const char* key;
    const char* listingId;
    bool advanced;        // downloads with AdvancedDownload and three categories
    bool slowCategories;  // from the second day its category pages outlast a meter call's wait
    bool slowListing;     // from the third day its listing page does
};

// In the order the skin calls them. AdvancedDownload is one setting for all
// channels, which the skin sets before each channel's meters, and a
// download reads it when its listing page has come: so the channel whose
// listing page outlasts a call comes last, and its download, finished by
// the next minute's first call, reads the setting of the first channel,
// one without categories.
const std::array<Channel, 8> Channels = {{
    {"TV2ZULU", "2", false, false, false},
    {"3+", "5", false, false, false},
    {"KANAL5", "7", false, false, false},
    {"TV2", "1", true, false, false},
    {"DR1", "3", true, false, false},
    {"TV3", "6", true, true, false},
    {"EUROSPORT", "13", true, false, false},
    {"DR2", "4", false, false, true},
}};

enum class Kind { Now, Next, Tooltip, Icon };

struct Meter {
    Kind kind;
    int instance;
    size_t channel;  // index into Channels
    std::string kanal;
    std::string form;
};

// 20 meters: the show on now for every channel, the next show and the
// tooltip for four each, and four logos.
std::vector<Meter> Skin() {
    std::vector<Meter> meters;
    for (size_t c = 0; c < Channels.size(); ++c) {
        std::string kanal = Channels[c].key;
        if (c % 2 == 1) kanal = " " + text::UpperAscii(kanal) + " ";  // as a user types it
        meters.push_back({Kind::Now, static_cast<int>(1 + c), c, kanal, ""});
        if (c >= 4) meters.push_back({Kind::Next, static_cast<int>(11 + c), c, Channels[c].key, ""});
        if (c < 4) meters.push_back({Kind::Tooltip, static_cast<int>(21 + c), c, Channels[c].key, ""});
        if (c % 2 == 0)
            meters.push_back(
                {Kind::Icon, static_cast<int>(31 + c), c, Channels[c].key, c % 4 ? "firkant" : "Rund"});
    }
    return meters;
}

const std::string Template = "%start %program";
const std::array<std::string, 3> CategoryNumbers = {"28", "1", "13"};  // Serier, Børn, Film

// 4. The month ---------------------------------------------------------------

constexpr int SimulatedDays = 30;
constexpr int FirstDayOffset = 1;  // day 1 is 1 October 2024, listing days from 30 September

class Soak : public ::testing::Test {
protected:
    void SetUp() override {
        fake::Reset();
        folder_ = fake::MakeTempFolder();
        fake::SetHostExecutablePath(folder_ + "\\host.exe");
        fake::RegistrySet(settings::SettingsKey, "Log", "1");
        firstListingDay_ = Days(std::chrono::year{2024} / 9 / 30);
        SetClock(Days(std::chrono::year{2024} / 10 / 1), 0);
        load::RunLoadSequence();
        for (const char* name : {"Serier", "Børn", "Film"})
            fake::RegistrySet(settings::SettingsKey, name, "1");
        fake::WallClockFollowsWaits(true);
        fake::SetHttpResponder([this](const platform::HttpGet& request) { return Serve(request.url); });
        fake::SetHttpDelay([this](const platform::HttpGet& request) { return Delay(request.url); });
        for (auto& perDay : listingRequests_) perDay.fill(0);
        for (auto& perDay : categoryRequests_) perDay.fill(0);
    }

    void SetClock(Days day, int minuteOfDay) {
        today_ = day;
        std::chrono::year_month_day date(day);
        int weekday = static_cast<int>(std::chrono::weekday(day).c_encoding());
        fake::SetNow({static_cast<int>(date.year()), static_cast<int>(static_cast<unsigned>(date.month())),
                      static_cast<int>(static_cast<unsigned>(date.day())), weekday, minuteOfDay / 60,
                      minuteOfDay % 60, 0, 0});
    }

    size_t ChannelOfId(const std::string& listingId) const {
        for (size_t c = 0; c < Channels.size(); ++c)
            if (listingId == Channels[c].listingId) return c;
        return Channels.size();
    }

    int DayIndex(Days day) const { return static_cast<int>((day - firstListingDay_).count()); }

    std::string Serve(const std::string& url) {
        size_t channel = ChannelOfId(QueryValue(url, "KanalID"));
        Days day = ListingDayOf(today_, hour_, std::atoi(QueryValue(url, "Dato").c_str()));
        int index = DayIndex(day);
        std::string category = QueryValue(url, "Kategori");
        if (channel == Channels.size() || index < 0 ||
            index >= static_cast<int>(listingRequests_[0].size())) {
            ++strayRequests_;
            return {};
        }
        if (category.empty())
            ++listingRequests_[channel][index];
        else
            ++categoryRequests_[channel][index];
        std::string name = std::string(Channels[channel].listingId) + "_" + DateText(day);
        if (!category.empty()) name += "_" + category;
        return ReadFile(std::string(SENDORA_SITE_PAGES_DIR) + "/month/" + name + ".html");
    }

    // Milliseconds a transfer takes: most well within a meter call's 2 s.
    int64_t Delay(const std::string& url) const {
        size_t channel = ChannelOfId(QueryValue(url, "KanalID"));
        if (channel == Channels.size()) return 0;
        bool isCategory = !QueryValue(url, "Kategori").empty();
        if (isCategory && Channels[channel].slowCategories && dayNumber_ >= 2) return 3500;
        if (!isCategory && Channels[channel].slowListing && dayNumber_ >= 3) return 2600;
        return isCategory ? 400 : 150;
    }

    const std::vector<Show>& ExpectedShows(size_t channel, Days day) {
        int index = DayIndex(day);
        std::vector<Show>& shows = expected_[channel][static_cast<size_t>(index % 3)];
        if (expectedDay_[channel][static_cast<size_t>(index % 3)] != index) {
            std::string name = std::string(Channels[channel].listingId) + "_" + DateText(day) + ".guide";
            shows = ShowsOf(ReadFile(std::string(SENDORA_SITE_PAGES_DIR) + "/month/" + name));
            if (!Channels[channel].advanced)
                for (Show& show : shows) show.category = "N/A";
            expectedDay_[channel][static_cast<size_t>(index % 3)] = index;
        }
        return shows;
    }

    void Fail(const std::string& message) {
        if (++failures_ <= 20) ADD_FAILURE() << message;
    }

    // One call of one meter, and what its answer must be.
    void Call(const Meter& meter, const std::string& clock, int minuteOfDay) {
        const Channel& channel = Channels[meter.channel];
        bool underWayBefore = guide::DownloadUnderWay(channel.key);
        std::string answer;
        switch (meter.kind) {
            case Kind::Now:
                answer = meters::ProgramOverview(meter.instance, meter.kanal, "0", Template);
                break;
            case Kind::Next:
                answer = meters::ProgramOverview(meter.instance, meter.kanal, "1", Template);
                break;
            case Kind::Tooltip:
                answer = meters::Tooltip(meter.instance, meter.kanal);
                break;
            case Kind::Icon:
                answer = meters::ChannelIcon(meter.instance, meter.kanal, meter.form);
                break;
        }
        ++calls_;
        const std::string where = "day " + std::to_string(dayNumber_) + " " + clock + ", " + channel.key;
        std::string link = "%lhttp://";
        if (meter.kind == Kind::Icon) {
            std::string folder = text::UpperAscii(meter.form) == "RUND" ? "Round\\" : "Square\\";
            if (answer.find(folder + channel.key + ".png%lhttp://") == std::string::npos ||
                answer.substr(answer.size() - std::string(channel.listingId).size() - 8) !=
                    std::string("KanalID=") + channel.listingId)
                Fail(where + ": logo answer " + answer);
            return;
        }
        if (answer.rfind("Ingen Nuværende Udsendelse", 0) == 0) {
            ++noShowAnswers_;
            Fail(where + ": the no-show text while the site lists a show on now");
            return;
        }
        // The old listing day's last show ends at 05:00, and a download that
        // outlasts its call leaves the old day until a later call ends it.
        bool settled = minuteOfDay != 5 * 60 && !underWayBefore && !guide::DownloadUnderWay(channel.key);
        if (!settled) {
            ++unsettledAnswers_;
            return;
        }
        const std::vector<Show>& shows = ExpectedShows(meter.channel, ListingDayOf(today_, hour_, 0));
        size_t on = ShowOnAt(shows, clock);
        std::string expected;
        if (meter.kind == Kind::Now) {
            expected = shows[on].start + " " + shows[on].title + link;
        } else if (meter.kind == Kind::Next) {
            expected = on + 1 < shows.size() ? shows[on + 1].start + " " + shows[on + 1].title + link
                                             : std::string("Ingen Næste Udsendelse") + link;
        } else {
            // The list begins with the first record on now: of a show that
            // ends as the next begins, the ending one; and before 05:00,
            // earlier than the listing day's first start, with the whole day.
            size_t first = clock < "05:00" ? 0 : (on > 0 && shows[on].start == clock ? on - 1 : on);
            std::string category = shows[first].category == "N/A" ? "" : "(" + shows[first].category + ")";
            expected = shows[first].start + " " + shows[first].title + " " + category;
            if (answer.compare(0, expected.size(), expected) != 0 ||
                (answer.size() > expected.size() && answer.compare(expected.size(), 2, "\r\n") != 0))
                Fail(where + ": tooltip begins " + answer.substr(0, 80) + ", not " + expected);
            return;
        }
        if (answer.compare(0, expected.size(), expected) != 0)
            Fail(where + ": " + answer + ", not " + expected);
    }

    // The channel's guide text in memory against the site's listing day.
    void CheckLoadedGuide(size_t channel, const std::string& where) {
        int32_t id = settings::ListingIdNumber(Channels[channel].listingId);
        const std::string& guide = guide::GuideTextAt(id);
        const std::vector<Show>& expected = ExpectedShows(channel, ListingDayOf(today_, hour_, 0));
        std::vector<Show> loaded = ShowsOf(guide.substr(guide.find("\r\n") + 2));
        bool same = loaded.size() == expected.size();
        for (size_t i = 0; same && i < loaded.size(); ++i)
            same = loaded[i].start == expected[i].start && loaded[i].end == expected[i].end &&
                   loaded[i].title == expected[i].title && loaded[i].description == expected[i].description &&
                   loaded[i].category == expected[i].category;
        if (!same)
            Fail(where + ": the loaded guide of " + Channels[channel].key + " is not the site's listing day");
        ++guidesChecked_;
    }

    std::string folder_;
    Days firstListingDay_;
    Days today_;
    int hour_ = 0;
    int dayNumber_ = 0;
    std::array<std::array<int, 32>, 8> listingRequests_;
    std::array<std::array<int, 32>, 8> categoryRequests_;
    std::array<std::array<std::vector<Show>, 3>, 8> expected_;
    std::array<std::array<int, 3>, 8> expectedDay_{{{-1, -1, -1},
                                                    {-1, -1, -1},
                                                    {-1, -1, -1},
                                                    {-1, -1, -1},
                                                    {-1, -1, -1},
                                                    {-1, -1, -1},
                                                    {-1, -1, -1},
                                                    {-1, -1, -1}}};
    int strayRequests_ = 0;
    long calls_ = 0;
    long noShowAnswers_ = 0;
    long unsettledAnswers_ = 0;
    int guidesChecked_ = 0;
    int failures_ = 0;
};

TEST_F(Soak, AMonthOfMetersDownloadsEachListingDayOnceAndKeepsItsMemoryFlat) {
    auto started = std::chrono::steady_clock::now();
    const std::vector<Meter> skin = Skin();
    ASSERT_EQ(skin.size(), 20u);
    // Reserved before the count starts, so that growing them is not counted.
    for (int c = 0; c < 8; ++c)
        for (int i = 0; i < 3; ++i) expected_[c][i].reserve(64);
    long blocksAtDay2 = 0, blocksAtDay30 = 0;
    long long bytesAtDay2 = 0, bytesAtDay30 = 0;
    uint64_t steadyStart = fake::SteadyNow();

    for (dayNumber_ = 1; dayNumber_ <= SimulatedDays; ++dayNumber_) {
        Days day = Days(std::chrono::year{2024} / 10 / 1) + std::chrono::days(dayNumber_ - 1);
        for (int minute = 0; minute < 24 * 60; ++minute) {
            // A minute passes on the steady clock (what the waits of the last
            // minute took is part of it), then the wall clock reads the minute.
            uint64_t due = steadyStart + (static_cast<uint64_t>(dayNumber_ - 1) * 1440 + minute) * 60000;
            if (fake::SteadyNow() < due) fake::AdvanceSteadyClock(due - fake::SteadyNow());
            hour_ = minute / 60;
            SetClock(day, minute);
            std::string clock = text::TwoDigits(minute / 60) + ":" + text::TwoDigits(minute % 60);
            size_t group = Channels.size();
            for (const Meter& meter : skin) {
                if (meter.channel != group) {
                    group = meter.channel;
                    fake::RegistrySet(settings::SettingsKey, "AdvancedDownload",
                                      Channels[group].advanced ? "1" : "0");
                }
                Call(meter, clock, minute);
            }
            if (minute == 12 * 60)
                for (size_t c = 0; c < Channels.size(); ++c)
                    CheckLoadedGuide(c, "day " + std::to_string(dayNumber_) + " 12:00");
        }
        // The doubles' own records of the day and the site's expected days,
        // once checked, are let go, so that what stays is the plug-in's.
        fake::ForgetHttpRequests();
        fake::ForgetTransfers();
        for (auto& perChannel : expected_)
            for (std::vector<Show>& shows : perChannel) shows.clear();
        for (auto& perChannel : expectedDay_) perChannel.fill(-1);
        if (dayNumber_ == 2) blocksAtDay2 = liveBlocks, bytesAtDay2 = liveBytes;
        if (dayNumber_ == SimulatedDays) blocksAtDay30 = liveBlocks, bytesAtDay30 = liveBytes;
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    // Listing days from 30 September (on at the first midnight) to 30 October.
    const int listingDays = SimulatedDays + FirstDayOffset;
    std::string perDay;
    for (size_t c = 0; c < Channels.size(); ++c) {
        SCOPED_TRACE(Channels[c].key);
        for (int d = 0; d < static_cast<int>(listingRequests_[c].size()); ++d) {
            int expectedListings = d < listingDays ? 1 : 0;
            int expectedCategories =
                Channels[c].advanced ? expectedListings * static_cast<int>(CategoryNumbers.size()) : 0;
            EXPECT_EQ(listingRequests_[c][d], expectedListings)
                << "listing day " << DateText(firstListingDay_ + std::chrono::days(d));
            EXPECT_EQ(categoryRequests_[c][d], expectedCategories)
                << "listing day " << DateText(firstListingDay_ + std::chrono::days(d));
        }
        int total = 0;
        for (int count : listingRequests_[c]) total += count;
        perDay += std::string(Channels[c].key) + " " + std::to_string(total) + "/" +
                  std::to_string(listingDays) + "  ";
    }
    // The log (level 1) has each download and each change of listing day.
    std::string log = ReadFile(folder_ + "/Sendora.log");
    for (const Channel& channel : Channels) {
        SCOPED_TRACE(channel.key);
        std::string file = std::string(" ") + channel.key + ".txt for ";
        int created = 0, over = 0;
        for (size_t at = log.find(file); at != std::string::npos; at = log.find(file, at + 1)) {
            size_t end = log.find("\r\n", at);
            std::string line = log.substr(at, end - at);
            created += line.size() > 9 && line.compare(line.size() - 9, 9, " oprettet") == 0;
            over += line.find(" har ikke flere udsendelser (") != std::string::npos;
        }
        EXPECT_EQ(created, listingDays);
        EXPECT_EQ(over, listingDays - 1);
    }
    EXPECT_EQ(strayRequests_, 0);
    EXPECT_EQ(noShowAnswers_, 0);
    EXPECT_EQ(failures_, 0);
    EXPECT_EQ(guidesChecked_, SimulatedDays * 8);
    EXPECT_EQ(calls_, 20L * 24 * 60 * SimulatedDays);
    EXPECT_LE(blocksAtDay30, blocksAtDay2) << "blocks in use at the end of day 2 and of day 30";

    std::printf("soak: %d simulated days, %ld meter calls in %.1f s\n", SimulatedDays, calls_, seconds);
    std::printf("soak: listing-page downloads per channel over %d listing days: %s\n", listingDays,
                perDay.c_str());
    std::printf(
        "soak: answers while a download was under way or at 05:00 (no-show text ruled out only): %ld\n",
        unsettledAnswers_);
    std::printf(
        "soak: memory in use at the end of day 2: %ld blocks, %lld bytes; of day 30: %ld blocks, %lld "
        "bytes\n",
        blocksAtDay2, bytesAtDay2, blocksAtDay30, bytesAtDay30);
}

}  // namespace
