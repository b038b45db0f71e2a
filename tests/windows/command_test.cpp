// sendora.exe under Wine, in a host folder beside the library: it answers
// what the library answers the host for the same file and minute, takes its
// arguments from the wide command line, writes UTF-8 into pipes, shares the
// library's registry settings and cache folder, and reads the password from
// standard input.
#include <gtest/gtest.h>
#include <windows.h>

#include <cwchar>
#include <string>
#include <thread>
#include <vector>

#include "tests/windows/support/command_run.h"
#include "tests/windows/support/day_turns.h"
#include "tests/windows/support/host_folder.h"
#include "tests/windows/support/listings_site.h"
#include "tests/windows/support/registry_access.h"
#include "text/text.h"

namespace {

using namespace wintest;

std::string PageLink(const std::string& listingId) {
    return "%lhttp://" + SiteAddress() + "/tv/?Periode=2&Dato=0&KanalID=" + listingId;
}

std::string WithoutSuffix(const std::string& answer, const std::string& suffix) {
    bool ends = answer.size() >= suffix.size() &&
                answer.compare(answer.size() - suffix.size(), suffix.size(), suffix) == 0;
    EXPECT_TRUE(ends) << answer;
    return ends ? answer.substr(0, answer.size() - suffix.size()) : answer;
}

class Command : public ::testing::Test {
protected:
    void SetUp() override {
        ClearRegistry();
        StayClearOfDayTurns();
        ASSERT_TRUE(CopyFileA((BinFolder() + "sendora.exe").c_str(), (folder_.Path() + "sendora.exe").c_str(),
                              FALSE));
    }

    // The command's answer and the host's for the same call, from the same
    // minute (tried again when a minute turned in between); --raw keeps the
    // site's character references as the meters have them.
    void ExpectSameAnswer(const std::wstring& arguments, const std::vector<std::string>& call,
                          const std::string& listingId) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            std::string before = LocalMinuteText();
            Finished command = RunCommand(folder_, arguments);
            std::string answer;
            {
                HostProcess host(folder_);
                answer = host.Call(call);
            }
            if (LocalMinuteText() != before) continue;
            EXPECT_EQ(command.status, 0u) << command.err;
            EXPECT_EQ(command.err, "");
            EXPECT_EQ(command.out, text::Cp1252ToUtf8(WithoutSuffix(answer, PageLink(listingId))) + "\n");
            return;
        }
        ADD_FAILURE() << "the minute turned at every attempt";
    }

    HostFolder folder_;
};

TEST_F(Command, NowAnswersWhatProgramOversigtAnswersFromTheSameFile) {
    RequestLog log;
    ExpectSameAnswer(L"now TV2 --raw", {"Program Oversigt", "1", "TV2", "0", ""}, "1");
    // The command downloaded the missing file into the library's cache
    // folder; the host found it there.
    EXPECT_EQ(log.ListingRequestsSince().size(), 1u);
    std::string file = folder_.Read("Sendora\\TV2.txt");
    EXPECT_EQ(file.substr(file.find("\r\n") + 2), ExpectedGuide("1", "0"));
    // No load entry of the library from the command at log level 1.
    WriteText(SettingsKey, "Log", "1");
    EXPECT_EQ(RunCommand(folder_, L"now TV2").status, 0u);
    EXPECT_EQ(folder_.Read("Sendora.log").find("loadet af Samurize"), std::string::npos);

    ExpectSameAnswer(L"now TV2 --raw --next 1 --format \"%start %program: %beskrivelse\"",
                     {"Program Oversigt", "2", "TV2", "1", "%start %program: %beskrivelse"}, "1");
}

TEST_F(Command, ADanishChannelNameComesFromTheWideCommandLine) {
    // "tv2øst" with a small ø finds the row "TV2ØST", as in the registry.
    ExpectSameAnswer(L"now tv2\u00f8st --raw", {"Program Oversigt", "1", "TV2ØST", "0", ""}, "23");
    EXPECT_TRUE(folder_.Exists("Sendora\\TV2\xD8ST.txt"));
    Finished icon = RunCommand(folder_, L"icon tv2\u00f8st");
    EXPECT_EQ(icon.out, text::Cp1252ToUtf8(folder_.Path() + "Skins\\TvIkoner\\Round\\TV2øST.png") + "\n");
}

TEST_F(Command, RestWaybarAndIconAnswerAsTheirMetersDo) {
    bool compared = false;
    for (int attempt = 0; attempt < 3 && !compared; ++attempt) {
        std::string before = LocalMinuteText();
        Finished rest = RunCommand(folder_, L"rest DR1 --raw");
        Finished waybar = RunCommand(folder_, L"waybar DR1 --raw");
        std::string tooltip, overview;
        {
            HostProcess host(folder_);
            tooltip = host.Call({"ToolTip", "1", "DR1"});
            overview = host.Call({"Program Oversigt", "2", "DR1", "0", ""});
        }
        if (LocalMinuteText() != before) continue;
        std::string lines = text::Cp1252ToUtf8(text::ReplaceEvery(tooltip, "\r\n", "\n"));
        EXPECT_EQ(rest.out, lines + "\n");
        std::string shown = text::Cp1252ToUtf8(WithoutSuffix(overview, PageLink("3")));
        EXPECT_EQ(waybar.out.rfind("{\"text\": \"" + shown + "\", \"tooltip\": \"" +
                                       text::ReplaceEvery(lines, "\n", "\\n") + "\", \"percentage\": ",
                                   0),
                  0u)
            << waybar.out;
        EXPECT_NE(waybar.out.find("\"class\": \"on\"}\n"), std::string::npos) << waybar.out;
        compared = true;
    }
    if (!compared) ADD_FAILURE() << "the minute turned at every attempt";
    Finished icon = RunCommand(folder_, L"icon DR1 --form firkant");
    EXPECT_EQ(icon.status, 0u);
    EXPECT_EQ(icon.out, folder_.Path() + "Skins\\TvIkoner\\Square\\DR1.png\n");
}

// A cache file whose every title holds references to a right-to-left
// override and a line separator: what the command prints shows them as "?",
// as it shows the control characters.
TEST_F(Command, FormatAndSeparatorCharactersShowAsQuestionMarks) {
    std::string guide = ExpectedGuide("1", "0");
    std::string poisoned;
    for (size_t start = 0; start < guide.size();) {
        size_t end = guide.find("\r\n", start);
        std::string line = guide.substr(start, end == std::string::npos ? end : end + 2 - start);
        start = end == std::string::npos ? guide.size() : end + 2;
        if (line.rfind("==", 0) == 0) {
            size_t title = line.find("##", line.find("##") + 2) + 2;
            line.replace(title, line.find("##", title) - title, "Fod&#8238;bold&#x2028;x");
        }
        poisoned += line;
    }
    ASSERT_TRUE(CreateDirectoryA((folder_.Path() + "Sendora").c_str(), nullptr));
    folder_.Write("Sendora\\TV2.txt", "[Data fra en test]\r\n" + poisoned);
    for (const wchar_t* arguments : {L"now TV2", L"rest TV2", L"waybar TV2", L"guide TV2"}) {
        SCOPED_TRACE(std::string(arguments, arguments + std::wcslen(arguments)));
        Finished run = RunCommand(folder_, arguments);
        EXPECT_EQ(run.status, 0u) << run.err;
        EXPECT_NE(run.out.find("Fod?bold?x"), std::string::npos) << run.out;
        for (const char* character : {"\xE2\x80\xAE", "\xE2\x80\xA8"})
            EXPECT_EQ(run.out.find(character), std::string::npos) << run.out;
    }
}

TEST_F(Command, SettingsAreTheLibrarysRegistryValuesAndThePasswordIsNeverShown) {
    Finished set = RunCommand(folder_, L"config ProxyPassword -", "hemmelig kode\r\n");
    EXPECT_EQ(set.status, 0u) << set.err;
    ASSERT_TRUE(ReadValue(HostKey, "ProxyPassword"));
    EXPECT_EQ(ReadValue(HostKey, "ProxyPassword")->data, "hemmelig kode");
    Finished refused = RunCommand(folder_, L"config ProxyPassword klartekst");
    EXPECT_EQ(refused.status, 2u);
    EXPECT_EQ(ReadValue(HostKey, "ProxyPassword")->data, "hemmelig kode");

    EXPECT_EQ(RunCommand(folder_, L"config nonextshow \"Slut for i dag\"").status, 0u);
    EXPECT_EQ(ReadValue(SettingsKey, "NoNextShow")->data, "Slut for i dag");
    EXPECT_EQ(RunCommand(folder_, L"config b\u00f8rn 1").status, 0u);
    EXPECT_EQ(ReadValue(SettingsKey, "Børn")->data, "1");
    Finished listing = RunCommand(folder_, L"config");
    EXPECT_NE(listing.out.find("\nNoNextShow=Slut for i dag\n"), std::string::npos) << listing.out;
    EXPECT_NE(listing.out.find("\nB\xC3\xB8rn=1\n"), std::string::npos) << listing.out;
    EXPECT_NE(listing.out.find("\nProxyPassword is set\n"), std::string::npos) << listing.out;
    EXPECT_EQ((set.out + set.err + listing.out + listing.err).find("hemmelig"), std::string::npos);

    AddProgramId("MINKANAL", "4");
    Finished channels = RunCommand(folder_, L"channels");
    EXPECT_EQ(channels.status, 0u);
    EXPECT_EQ(channels.out.rfind("TV2\t1\nTV2ZULU\t2\n", 0), 0u) << channels.out;
    EXPECT_NE(channels.out.find("\nTV2\xC3\x98ST\t23\n"), std::string::npos);
    EXPECT_EQ(channels.out.substr(channels.out.size() - 12), "\nMINKANAL\t4\n");
}

// A password piped in is UTF-8: it is stored in Windows-1252 when every
// character has a byte there, and refused, the old one kept, when one has
// none or a byte is not UTF-8 at all.
TEST_F(Command, APipedPasswordIsReadAsUtf8AndRefusedWhenTheSettingsCannotKeepIt) {
    struct Row {
        const char* name;
        std::string typed;
        DWORD status;
        std::string stored;  // empty: the old password stays
    };
    const Row rows[] = {
        {"Danish letters", "kode \xC3\xA6\xC3\xB8\xC3\xA5\r\n", 0, "kode \xE6\xF8\xE5"},
        {"the high range by its own table", "\xE2\x82\xAC 5 \xE2\x80\x93\n", 0, "\x80 5 \x96"},
        {"the C1 control of an undefined byte keeps it", "\xC2\x81x\n", 0, "\x81x"},
        {"a question mark of its own", "a?b\n", 0, "a?b"},
        {"letters Windows-1252 lacks",
         "\xC5\x81\xC3\xB3"
         "d\xC5\xBA\n",
         1, ""},
        {"a character outside the BMP", "TV \xF0\x9F\x93\xBA\n", 1, ""},
        {"Windows-1252 bytes, not UTF-8", "B\xF8rn\n", 1, ""},
        {"a sequence cut off by the line end", "ab\xE2\x82\n", 1, ""},
        {"a NUL, where the registry's text would end", std::string("new\0secret-rest\n", 16), 1, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_EQ(RunCommand(folder_, L"config ProxyPassword -", "gammel\n").status, 0u);
        Finished set = RunCommand(folder_, L"config ProxyPassword -", row.typed);
        EXPECT_EQ(set.status, row.status) << set.err;
        ASSERT_TRUE(ReadValue(HostKey, "ProxyPassword"));
        EXPECT_EQ(ReadValue(HostKey, "ProxyPassword")->data, row.stored.empty() ? "gammel" : row.stored);
    }
}

// A value of the wide command line that the code page cannot hold would be
// stored as "?": it is refused, and the old value stays.
TEST_F(Command, AValueTheCodePageLacksIsRefusedAndTheOldOneKept) {
    ASSERT_EQ(RunCommand(folder_, L"config DefaultString \"%start %program\"").status, 0u);
    Finished set = RunCommand(folder_, L"config DefaultString \u65E5\u672C");
    EXPECT_EQ(set.status, 1u);
    EXPECT_EQ(set.err.rfind("sendora: DefaultString would hold a character that the settings cannot keep", 0),
              0u)
        << set.err;
    ASSERT_TRUE(ReadValue(SettingsKey, "DefaultString"));
    EXPECT_EQ(ReadValue(SettingsKey, "DefaultString")->data, "%start %program");
    // Letters it has are stored as they are.
    EXPECT_EQ(RunCommand(folder_, L"config DefaultString \"\u00C6r\u00F8 \u20AC\"").status, 0u);
    EXPECT_EQ(ReadValue(SettingsKey, "DefaultString")->data, "\xC6r\xF8 \x80");
}

// As conky starts its commands: several at once with no settings yet, each
// writing the program-ID table while the others read it. A run that finds
// the table's marking row finds every row.
TEST_F(Command, FirstRunsSideBySideEachFindTheWholeTable) {
    const std::vector<std::wstring> runs = {L"now DR1", L"rest DR1", L"now TV5", L"rest ZDF"};
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        ClearRegistry();
        std::vector<Finished> finished(runs.size());
        std::vector<std::thread> threads;
        for (size_t i = 0; i < runs.size(); ++i)
            threads.emplace_back([&, i] { finished[i] = RunCommand(folder_, runs[i]); });
        for (std::thread& thread : threads) thread.join();
        for (size_t i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(finished[i].status, 0u) << finished[i].err;
            EXPECT_EQ(finished[i].out.find("Error GetProgramID"), std::string::npos) << finished[i].out;
        }
    }
}

TEST_F(Command, ErrorsExitWithTheirStatuses) {
    RequestLog log;
    Finished unknown = RunCommand(folder_, L"now UKENDT");
    EXPECT_EQ(unknown.status, 1u);
    EXPECT_EQ(unknown.out, "Error GetProgramID\n");
    EXPECT_NE(unknown.err.find("UKENDT"), std::string::npos);
    Finished usage = RunCommand(folder_, L"now --next x");
    EXPECT_EQ(usage.status, 2u);
    EXPECT_EQ(usage.out, "");
    EXPECT_NE(usage.err.find("--next"), std::string::npos);
    EXPECT_TRUE(log.Since().empty());
    Finished version = RunCommand(folder_, L"--version");
    EXPECT_EQ(version.out, "sendora " SENDORA_TEST_VERSION "\n");
}

TEST_F(Command, XmltvKeepsItsLaterDaysBesideTheCacheFiles) {
    Finished written = RunCommand(folder_, L"xmltv DR1 --days 2 --output guide.xml");
    EXPECT_EQ(written.status, 0u) << written.err;
    EXPECT_EQ(written.err, "");
    std::string document = folder_.Read("guide.xml");
    EXPECT_EQ(document.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n", 0), 0u);
    size_t shows = 0;
    for (const char* day : {"0", "1"}) {
        std::string guide = ExpectedGuide("3", day);
        for (size_t at = guide.find("\r\n=="); at != std::string::npos; at = guide.find("\r\n==", at + 1))
            ++shows;
        ++shows;  // the first line of a guide without its source line is a show line too
    }
    size_t programmes = 0;
    for (size_t at = document.find("<programme "); at != std::string::npos;
         at = document.find("<programme ", at + 1))
        ++programmes;
    EXPECT_EQ(programmes, shows);
    EXPECT_TRUE(folder_.Exists("Sendora\\DR1.txt"));
    EXPECT_TRUE(folder_.Exists("Sendora\\Dage\\DR1.1.txt"));
}

size_t Occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// Windows has no notification service: the calendar application reminds,
// from the same saved searches (registry values beside the library's) and
// the same events as find's calendar.
TEST_F(Command, SavedSearchesGiveTheCalendarOfFindWithAlarms) {
    Finished added = RunCommand(folder_, L"remind add \"nyheder\" DR1 --before 15");
    EXPECT_EQ(added.status, 0u) << added.err;
    ASSERT_TRUE(ReadValue(SettingsKey, "Remind1"));
    EXPECT_EQ(ReadValue(SettingsKey, "Remind1")->data, "15;DR1;nyheder");

    Finished lines = RunCommand(folder_, L"find nyheder DR1 --days 2");
    Finished found = RunCommand(folder_, L"find nyheder DR1 --days 2 --format ics");
    Finished exported = RunCommand(folder_, L"remind export --days 2");
    EXPECT_EQ(exported.status, 0u) << exported.err;
    EXPECT_EQ(exported.err, "");
    size_t shows = Occurrences(lines.out, "\n");
    ASSERT_GT(shows, 0u) << lines.err;
    for (const Finished* calendar : {&found, &exported}) {
        EXPECT_EQ(calendar->out.rfind("BEGIN:VCALENDAR\r\nVERSION:2.0\r\n", 0), 0u) << calendar->out;
        EXPECT_EQ(Occurrences(calendar->out, "\n"), Occurrences(calendar->out, "\r\n"));
        EXPECT_EQ(Occurrences(calendar->out, "BEGIN:VEVENT\r\n"), shows);
    }
    EXPECT_EQ(Occurrences(exported.out, "TRIGGER:-PT15M\r\n"), shows);
    EXPECT_EQ(Occurrences(found.out, "VALARM"), 0u);
    // The same UIDs in both.
    for (size_t at = found.out.find("UID:"); at != std::string::npos; at = found.out.find("UID:", at + 1))
        EXPECT_NE(exported.out.find(found.out.substr(at, found.out.find("\r\n", at) - at)),
                  std::string::npos);

    Finished install = RunCommand(folder_, L"remind install");
    EXPECT_EQ(install.status, 1u);
    EXPECT_NE(install.err.find("remind export"), std::string::npos) << install.err;
}

// The grid page from the library's cache files: every show of the two
// listing days a box, under the page's policy; its path printed, and the
// cache folder's grid.html when no file is named.
TEST_F(Command, GridWritesTheWholeListingDayOfEachChannelAsItsPage) {
    Finished written = RunCommand(folder_, L"grid DR1 TV2 --at 05:00 --hours 24 --output grid.html");
    EXPECT_EQ(written.status, 0u) << written.err;
    EXPECT_EQ(written.err, "");
    EXPECT_EQ(written.out, "grid.html\n");
    std::string page = folder_.Read("grid.html");
    EXPECT_EQ(page.rfind("<!DOCTYPE html>\n<html lang=\"da\">", 0), 0u);
    EXPECT_NE(page.find("<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "),
              std::string::npos);
    size_t shows = 0;
    for (const char* listingId : {"3", "1"})
        shows +=
            Occurrences(ExpectedGuide(listingId, "0"), "\r\n==") + 1;  // its first line is a show line too
    EXPECT_EQ(Occurrences(page, "role=\"gridcell\""), shows);
    EXPECT_EQ(Occurrences(page, "aria-label=\"DR1, "), Occurrences(ExpectedGuide("3", "0"), "\r\n==") + 1);

    Finished fallback = RunCommand(folder_, L"grid DR1");
    EXPECT_EQ(fallback.status, 0u) << fallback.err;
    EXPECT_EQ(fallback.out, folder_.Path() + "Sendora\\grid.html\n");
    EXPECT_TRUE(folder_.Exists("Sendora\\grid.html"));
}

}  // namespace
