// The three meter functions as the host calls them: sendora-host.exe in a
// fresh host folder answers "Program Oversigt", "Ikon" and "ToolTip" against
// the sample listings site, with the real registry, files and clock. What is
// on now is what the meters' own lookup finds in the guide the site says a
// download writes (ExpectedGuide) at the local minute: the lookup's rules are
// checked natively, with literal answers at chosen moments; here the real
// library, host, files and clock must give what they give.
//
// Sections: the lookup over the site's listing day; minute-bound calls; the
// tests.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "meters/guide_records.h"
#include "meters/listing_day.h"
#include "meters/show_lookup.h"
#include "meters/tooltip.h"
#include "tests/windows/support/day_turns.h"
#include "tests/windows/support/host_folder.h"
#include "tests/windows/support/listings_site.h"
#include "tests/windows/support/registry_access.h"
#include "text/danish_weekdays.h"

namespace {

using namespace wintest;

// ---------------------------------------------------------------- listing day

// The show the meters' lookup finds in `guide` at `now` (HH:MM), `n` places
// after the one on now, or nothing.
std::optional<meters::ShowFields> FoundAt(const std::string& guide, const std::string& now, int n = 0) {
    bool sameDay = meters::SameDayMatching(meters::ReadListingDayValues(guide), now);
    long record = meters::FindShowRecord(guide, now, n, sameDay);
    if (record == 0) return std::nullopt;
    return meters::CutShowFields(guide, record);
}

std::string PageLink(const std::string& listingId) {
    return "%lhttp://" + SiteAddress() + "/tv/?Periode=2&Dato=0&KanalID=" + listingId;
}

// --------------------------------------------------------- minute-bound calls

SYSTEMTIME LocalNow() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    return now;
}

std::string ClockText(const SYSTEMTIME& time) {
    char text[8];
    wsprintfA(text, "%02d:%02d", time.wHour, time.wMinute);
    return text;
}

// A meter call with the minutes before and after it: the answer was computed
// at one of them.
struct TimedAnswer {
    std::string answer;
    std::string before, after;
};

TimedAnswer CallTimed(HostProcess& host, const std::vector<std::string>& fields) {
    TimedAnswer timed;
    timed.before = ClockText(LocalNow());
    timed.answer = host.Call(fields);
    timed.after = ClockText(LocalNow());
    return timed;
}

// Checks the answer against the one expected at either minute of the call.
void ExpectAnswerAtEitherMinute(const TimedAnswer& timed,
                                const std::function<std::string(const std::string& now)>& expectedAt) {
    std::string atBefore = expectedAt(timed.before);
    if (timed.answer == atBefore) return;
    EXPECT_EQ(timed.answer, expectedAt(timed.after))
        << "at " << timed.before << " the answer would have been: " << atBefore;
}

// ---------------------------------------------------------------------- tests

class Meters : public ::testing::Test {
protected:
    void SetUp() override {
        ClearRegistry();
        StayClearOfDayTurns();
    }

    std::string CachePath(const std::string& channel) const { return "Sendora\\" + channel + ".txt"; }

    HostFolder folder_;
};

TEST_F(Meters, OverviewDownloadsAMissingChannelAndShowsWhatIsOnNow) {
    RequestLog log;
    HostProcess host(folder_);
    const std::string visning = "%start-%slut %program: %beskrivelse [%station]%mingået/%mintilbage";
    TimedAnswer timed = CallTimed(host, {"Program Oversigt", "1", "tv2", "0", visning});

    auto requests = log.ListingRequestsSince();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target.rfind("/tv/listning.php?Periode=1&Dato=0&KanalID=1&", 0), 0u)
        << requests[0].target;
    ASSERT_TRUE(folder_.Exists(CachePath("TV2")));  // the channel key names the file
    std::string guide = ExpectedGuide("1", "0");
    std::string file = folder_.Read(CachePath("TV2"));
    EXPECT_EQ(file.substr(file.find("\r\n") + 2), guide);

    ExpectAnswerAtEitherMinute(timed, [&](const std::string& now) {
        std::optional<meters::ShowFields> show = FoundAt(guide, now);
        if (!show) return std::string("(no show on at ") + now + ")";
        meters::TimeFigures figures = meters::ComputeTimeFigures(show->start, show->end, now);
        return show->start + "-" + show->end + " " + show->title + ": " +
               (show->description == "N/A" ? "Ingen Beskrivelse" : show->description) + " [tv2] " +
               std::to_string(static_cast<int>(figures.gone)) + "/ " +
               std::to_string(static_cast<int>(figures.left)) + PageLink("1");
    });

    // The default template on another meter of the channel: no category was
    // fetched, so "%kategori" goes and its blank stays.
    timed = CallTimed(host, {"Program Oversigt", "2", "TV2", "0", ""});
    ExpectAnswerAtEitherMinute(timed, [&](const std::string& now) {
        std::optional<meters::ShowFields> show = FoundAt(guide, now);
        return show ? show->start + " " + show->title + " " + PageLink("1") : "(no show)";
    });
    EXPECT_EQ(log.ListingRequestsSince().size(), 1u);
}

// A file whose last show starts at "99:00" ends at "99:35", a time no clock
// reaches: its day, two weekdays on from today (neither today's nor
// yesterday's at any hour), is over all the same, and the next call
// downloads the listing day anew and answers from it.
TEST_F(Meters, AFileOfAnotherDayWithAnEndPast24IsDownloadedAnew) {
    std::string good = ExpectedGuide("1", "0");
    std::string poisoned = good;
    size_t day = poisoned.find("Day = \"") + 7;
    poisoned.replace(day, poisoned.find('"', day) - day,
                     std::string(text::DanishWeekdayName(LocalNow().wDayOfWeek + 2)));
    size_t last = poisoned.rfind("\r\n==") + 4;
    poisoned.replace(last, 12, "99:00##99:35");
    ASSERT_TRUE(CreateDirectoryA((folder_.Path() + "Sendora").c_str(), nullptr));
    folder_.Write(CachePath("TV2"), "[Data fra en tidligere dag]\r\n" + poisoned);

    RequestLog log;
    HostProcess host(folder_);
    host.Call({"Program Oversigt", "1", "TV2", "0", "%program"});
    std::vector<SiteRequest> requests = log.ListingRequestsSince();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_NE(requests[0].target.find("KanalID=1&"), std::string::npos) << requests[0].target;
    std::string file = folder_.Read(CachePath("TV2"));
    EXPECT_EQ(file.find("99:00"), std::string::npos) << file;
}

TEST_F(Meters, AFreshAnswerIgnoresChangesUntilAParameterChanges) {
    WriteText(SettingsKey, "DefaultString", "%start %program");
    HostProcess host(folder_);
    TimedAnswer first = CallTimed(host, {"Program Oversigt", "1", "TV2", "0", ""});
    const std::string tv2 = ExpectedGuide("1", "0");
    auto expectedWith = [](const std::string& guide, const std::string& prefix, const std::string& id) {
        return [&guide, prefix, id](const std::string& now) {
            std::optional<meters::ShowFields> show = FoundAt(guide, now);
            return show ? prefix + show->start + " " + show->title + PageLink(id) : "(no show)";
        };
    };
    ExpectAnswerAtEitherMinute(first, expectedWith(tv2, "", "1"));

    // Within the minute the stored answer comes back, and none of these is
    // looked at: a fresh call reads no setting, no row and no file.
    WriteText(SettingsKey, "DefaultString", "Ændret: %start %program");
    AddProgramId("TV2", "3");
    ASSERT_TRUE(DeleteFileA((folder_.Path() + CachePath("TV2")).c_str()));
    RequestLog log;
    EXPECT_EQ(host.Call({"Program Oversigt", "1", "TV2", "0", ""}), first.answer);
    EXPECT_TRUE(log.Since().empty());
    EXPECT_FALSE(folder_.Exists(CachePath("TV2")));

    // Another Nummer text (the same number) makes the entry stale: the new
    // template shows, while the program id and the guide text in memory stay.
    TimedAnswer renumbered = CallTimed(host, {"Program Oversigt", "1", "TV2", " 0", ""});
    ExpectAnswerAtEitherMinute(renumbered, expectedWith(tv2, "Ændret: ", "1"));
    EXPECT_TRUE(log.Since().empty());

    // Another Kanal text looks the channel up again: the changed row leads
    // to listing id 3, whose guide text is not loaded yet, and the missing
    // file is downloaded for it.
    TimedAnswer renamed = CallTimed(host, {"Program Oversigt", "1", "tv2", " 0", ""});
    auto requests = log.ListingRequestsSince();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target.rfind("/tv/listning.php?Periode=1&Dato=0&KanalID=3&", 0), 0u)
        << requests[0].target;
    EXPECT_TRUE(folder_.Exists(CachePath("TV2")));
    const std::string dr1 = ExpectedGuide("3", "0");
    ExpectAnswerAtEitherMinute(renamed, expectedWith(dr1, "Ændret: ", "3"));
}

TEST_F(Meters, AnUnknownChannelAnswersTheErrorTextWithoutALink) {
    struct Row {
        const char* name;
        std::vector<std::string> call;
    };
    const Row rows[] = {
        {"Program Oversigt", {"Program Oversigt", "1", "KANAL9", "0", "%start %program"}},
        {"Program Oversigt, empty template", {"Program Oversigt", "2", " kanal9 ", "", ""}},
        {"ToolTip", {"ToolTip", "3", "KANAL9"}},
        {"Ikon, also with a bad Form", {"Ikon", "4", "KANAL9", "trekant"}},
    };
    RequestLog log;
    HostProcess host(folder_);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(host.Call(row.call), "Error GetProgramID");
    }
    EXPECT_TRUE(log.Since().empty());
    EXPECT_FALSE(folder_.Exists(CachePath("KANAL9")));
    EXPECT_EQ(ReadValue(SettingsKey, "ErrorGetProgramID")->data,
              "Error GetProgramID");  // default written back

    // The text is a setting, read at each stale evaluation.
    WriteText(SettingsKey, "ErrorGetProgramID", "Ukendt kanal");
    EXPECT_EQ(host.Call({"ToolTip", "5", "KANAL9"}), "Ukendt kanal");
}

TEST_F(Meters, TooltipListsFromTheShowOnNowToTheEndOfTheListingDay) {
    // One category fetched: its shows carry "(Serie)", the others no label.
    WriteText(SettingsKey, "AdvancedDownload", "1");
    WriteText(SettingsKey, "Serier", "1");
    RequestLog log;
    HostProcess host(folder_);
    TimedAnswer timed = CallTimed(host, {"ToolTip", "1", ""});  // empty Kanal: TV2

    ASSERT_TRUE(folder_.Exists(CachePath("TV2")));
    EXPECT_EQ(log.ListingRequestsSince().size(), 2u);  // the day and the one category
    std::string guide = ExpectedGuide("1", "0", {"28"});
    ASSERT_NE(guide.find("##Serie##"), std::string::npos);
    ExpectAnswerAtEitherMinute(timed, [&](const std::string& now) { return meters::RestOfDayList(guide, now); });

    const std::string& list = timed.answer;
    ASSERT_GE(list.size(), 2u);
    EXPECT_EQ(list.find("(N/A)"), std::string::npos);
    EXPECT_NE(list.substr(list.size() - 2), "\r\n");
    size_t lastEntry = list.rfind("\r\n");
    lastEntry = lastEntry == std::string::npos ? 0 : lastEntry + 2;
    EXPECT_EQ(list.compare(lastEntry, 6, "04:25 "), 0) << "the day's last show ends the list";
}

TEST_F(Meters, IconNamesTheLogoAndTheChannelPageWithoutTheNetwork) {
    const std::string iconFolder = folder_.Path() + "Skins\\TvIkoner\\";
    const std::string page = "%lhttp://" + SiteAddress() + "/tv/?Periode=2&KanalID=";
    const std::string formMessage = "I form skal du skrive \"RUND\" eller \"FIRKANT\"";
    struct Row {
        const char* kanal;
        const char* form;
        std::string expected;
    };
    const Row rows[] = {
        {" tv2 ", "rund", iconFolder + "Round\\TV2.png" + page + "1"},
        {"DR1", "Firkant ", iconFolder + "Square\\DR1.png" + page + "3"},
        {"tv2øst", "RUND", iconFolder + "Round\\TV2øST.png" + page + "23"},  // the row is "TV2ØST"
        {"TV2", "Round", formMessage},
        {"TV2", "", formMessage},
        {"", "rund", "Error GetProgramID"},  // no default channel here
    };
    RequestLog log;
    HostProcess host(folder_);
    int instance = 1;
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.kanal) + "|" + row.form);
        EXPECT_EQ(host.Call({"Ikon", std::to_string(instance++), row.kanal, row.form}), row.expected);
    }
    EXPECT_TRUE(log.Since().empty());
    EXPECT_FALSE(folder_.Exists("Sendora"));
}

TEST_F(Meters, MetersOnOneChannelShareOneDownload) {
    RequestLog log;
    HostProcess host(folder_);
    TimedAnswer now = CallTimed(host, {"Program Oversigt", "1", "DR1", "0", "%start %program"});
    TimedAnswer next = CallTimed(host, {"Program Oversigt", "2", "dr1", "1", "%start %program"});
    TimedAnswer list = CallTimed(host, {"ToolTip", "3", " DR1"});

    EXPECT_EQ(log.ListingRequestsSince().size(), 1u);
    const std::string guide = ExpectedGuide("3", "0");
    auto showAt = [&](int places) {
        return [&guide, places](const std::string& now) {
            std::optional<meters::ShowFields> show = FoundAt(guide, now, places);
            // On the day's last show there is none after it.
            return (show ? show->start + " " + show->title : std::string("Ingen Næste Udsendelse")) + PageLink("3");
        };
    };
    ExpectAnswerAtEitherMinute(now, showAt(0));
    ExpectAnswerAtEitherMinute(next, showAt(1));
    ExpectAnswerAtEitherMinute(list, [&](const std::string& at) { return meters::RestOfDayList(guide, at); });
}

TEST_F(Meters, ProgramIdEntriesAreLoggedOncePerLookupAtLevelTwo) {
    struct Row {
        const char* level;
        std::vector<std::string> logged;  // channel keys, in order
    };
    const Row rows[] = {
        {"2", {"TV2", "TV2", "TV2", "KANAL9"}},
        {"1", {}},
        {"0", {}},
    };
    const std::regex entry(
        R"(\[[0-2]\d:[0-5]\d:[0-5]\d [0-3]\d/[01]\d\] Program ID for (.*) gemt i hukommelsen\.)");
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string("Log ") + row.level);
        ClearRegistry();
        WriteText(SettingsKey, "Log", row.level);  // read at load
        HostFolder folder;
        {
            HostProcess host(folder);
            host.Call({"Program Oversigt", "1", "TV2", "0", "%program"});  // looked up
            host.Call({"Program Oversigt", "1", "TV2", "0", "%program"});  // fresh
            host.Call({"Program Oversigt", "1", "TV2", "1", "%program"});  // stale, id kept
            host.Call({"Program Oversigt", "1", "tv2", "1", "%program"});  // Kanal changed: looked up
            host.Call({"ToolTip", "2", "TV2"});                            // an entry of its own
            host.Call({"Ikon", "3", "TV2", "rund"});                       // keeps no id, logs nothing
            host.Call({"ToolTip", "4", "kanal9"});                         // unknown channels too
            host.Call({"ToolTip", "4", "kanal9"});
        }
        std::vector<std::string> logged;
        std::istringstream lines(folder.Read("Sendora.log"));
        std::string line;
        while (std::getline(lines, line)) {
            std::smatch match;
            if (line.find("Program ID for") == std::string::npos) continue;
            ASSERT_FALSE(line.empty());
            ASSERT_EQ(line.back(), '\r');
            line.pop_back();
            ASSERT_TRUE(std::regex_match(line, match, entry)) << line;
            logged.push_back(match[1]);
        }
        EXPECT_EQ(logged, row.logged);
    }
}

// In the host's own process, as the host keeps the text it was given: the
// answer of one instance stays in place while another instance computes.
TEST(MetersInProcess, AnAnswerStaysIntactWhileAnotherInstanceIsEvaluated) {
    ClearRegistry();
    HMODULE module = LoadLibraryA((BinFolder() + "Sendora.dll").c_str());
    ASSERT_NE(module, nullptr);
    using Meter2 = const char*(__stdcall*)(int, const char*, const char*);
    auto ikon = reinterpret_cast<Meter2>(reinterpret_cast<void*>(GetProcAddress(module, "Ikon")));
    ASSERT_NE(ikon, nullptr);

    const char* five = ikon(5, "TV2", "rund");
    const std::string kept = five;
    ASSERT_NE(kept.find("Round\\TV2.png%l"), std::string::npos) << kept;
    // Instance 6 is evaluated again and again, its answer growing and
    // shrinking (every Kanal text differs, so each call is stale).
    const std::string dr1Page = ".png%lhttp://" + SiteAddress() + "/tv/?Periode=2&KanalID=3";
    const std::pair<const char*, std::string> forms[] = {
        {"rund", BinFolder() + "Skins\\TvIkoner\\Round\\DR1" + dr1Page},
        {"firkant", BinFolder() + "Skins\\TvIkoner\\Square\\DR1" + dr1Page},
        {"trekant", "I form skal du skrive \"RUND\" eller \"FIRKANT\""},
    };
    std::string channel = "DR1";
    for (int i = 0; i < 21; ++i, channel += " ")
        EXPECT_EQ(ikon(6, channel.c_str(), forms[i % 3].first), forms[i % 3].second);
    EXPECT_EQ(std::string(five), kept);
    EXPECT_EQ(ikon(5, "TV2", "rund"), five);  // fresh: the same text itself
    FreeLibrary(module);
}

}  // namespace
