// The round trip of a week of listings through XMLTV, as the host runs the
// library: the meters' answers from the sample site's pages in one host
// folder; the week that sendora.exe writes there with "xmltv --days 7";
// then the same calls in a second host folder with ListingsSource naming
// that guide, which must answer the same, call for call, with no request
// reaching the site.
//
// The guide carries Denmark's offsets, as the site's times are Denmark's, so
// this program runs in Denmark's zone (TZ, set by its CTest entry: a Wine
// process takes its zone from its Unix environment) and holds the site's
// clock at the same local moment. The clock itself is the real one: 32-bit
// Wine cannot be given another (the clock library preloaded for the native
// tests is 64-bit only here), so the calls stay clear of the day turns and
// are asked again when a minute turned during them. The pinned moments, the
// year's turn and both clock-change nights, are the native round trip's and
// the 64-bit plug-in's.
#include <gtest/gtest.h>
#include <windows.h>

#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "tests/windows/support/command_run.h"
#include "tests/windows/support/day_turns.h"
#include "tests/windows/support/host_folder.h"
#include "tests/windows/support/listings_site.h"
#include "tests/windows/support/registry_access.h"
#include "xmltv/xml_text.h"

namespace {

using namespace wintest;

const char* const Channels[] = {"DR1", "TV2", "DR2"};

// Every meter the library exports, on each channel: the show on now with
// every field and figure, the shows after it (the default template too),
// the logo in both shapes and the rest of the day. Instance numbers differ,
// so no answer is another call's stored one.
std::vector<std::vector<std::string>> MeterCalls() {
    std::vector<std::vector<std::string>> calls;
    int instance = 0;
    auto add = [&](std::vector<std::string> fields) {
        fields.insert(fields.begin() + 1, std::to_string(++instance));
        calls.push_back(fields);
    };
    for (const char* channel : Channels) {
        add({"Program Oversigt", channel, "0",
             "%start-%slut %program: %beskrivelse [%kategori] %station %link"});
        add({"Program Oversigt", channel, "0", "%mingået/%minialt/%mintilbage %procentgået/%procenttilbage"});
        add({"Program Oversigt", channel, "1", ""});
        add({"Program Oversigt", channel, "2", "%start-%slut %program (%beskrivelse)"});
        add({"Program Oversigt", channel, "5", "%start %program %tvikonsti"});
        add({"ToolTip", channel});
        add({"Ikon", channel, "RUND"});
        add({"Ikon", channel, "FIRKANT"});
    }
    return calls;
}

std::string Replaced(std::string text, const std::string& what, const std::string& with) {
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

// The answers of one host run in `folder`, its path written as "<host>\"
// (the logos' paths lie below each folder).
std::vector<std::string> AnswersIn(const HostFolder& folder) {
    std::vector<std::string> answers;
    HostProcess host(folder);
    for (const std::vector<std::string>& call : MeterCalls())
        answers.push_back(Replaced(host.Call(call), folder.Path(), "<host>\\"));
    return answers;
}

// What a person reads of a text of the site's: its character references
// decoded once.
std::string Readable(const std::string& text) { return xmltv::ReadableUtf8(text); }

// True when a text of the site's holds a character reference that comes
// back from the guide as its character ("&#248;" as "\xF8"): the writer
// decodes every reference, and the reader stores the texts as a page with
// the same titles gives them, which keeps only &amp;, &lt;, &gt;, &quot;
// and &#35;. Such a text is the same to a person, not byte for byte.
bool HoldsDecodedReference(const std::string& text) {
    static const std::regex kept("&(amp|lt|gt|quot|#35);");
    static const std::regex any("&(#[0-9]+|#[xX][0-9a-fA-F]+|[A-Za-z][A-Za-z0-9]*);");
    return std::regex_search(std::regex_replace(text, kept, ""), any);
}

// A cache file as the meters read it, for a person: without its source
// line, which names where it came from, and without the channel info's
// LastDayEnd, which a page gives as its last show's end ("05:00") and a
// guide as minutes from the listing day's midnight ("29:00"); the meters
// read both alike when the day ends at 05:00, as every day of the site's does.
std::string ComparableFile(const std::string& file) {
    size_t end = file.find("\r\n");
    if (end == std::string::npos) return {};
    return Readable(
        std::regex_replace(file.substr(end + 2), std::regex("LastDayEnd = \"[0-9:]*\""), "LastDayEnd"));
}

TEST(XmltvRoundTrip, TheWeekReadBackFromTheGuideAnswersAsTheSite) {
    ClearRegistry();
    // The prefix is the next tests' too: none of them is to read the guide.
    struct ClearedAtTheEnd {
        ~ClearedAtTheEnd() { ClearRegistry(); }
    } clearedAtTheEnd;
    StayClearOfDayTurns();
    SYSTEMTIME now;
    GetLocalTime(&now);
    char moment[24];
    wsprintfA(moment, "%04d-%02d-%02d %02d:%02d:%02d", now.wYear, now.wMonth, now.wDay, now.wHour,
              now.wMinute, now.wSecond);
    SiteClock clock(moment);

    HostFolder site;
    HostFolder guide;
    ASSERT_TRUE(
        CopyFileA((BinFolder() + "sendora.exe").c_str(), (site.Path() + "sendora.exe").c_str(), FALSE));

    // The site's answers: the first call of each channel downloads its page.
    std::string minute = LocalMinuteText();
    std::vector<std::string> fromSite = AnswersIn(site);
    Finished written = RunCommand(site, L"xmltv DR1 TV2 DR2 --days 7 --output guide.xml");
    ASSERT_EQ(written.status, 0u) << written.err;
    ASSERT_EQ(written.err, "");
    ASSERT_NE(site.Read("guide.xml").find("<programme "), std::string::npos);

    WriteText(SettingsKey, "ListingsSource", site.Path() + "guide.xml");
    RequestLog log;
    std::vector<std::string> fromGuide = AnswersIn(guide);
    EXPECT_TRUE(log.Since().empty()) << log.Since().front().target;

    // A minute that turned between the two makes both answer again, from
    // the files they now hold.
    for (int attempt = 0; attempt < 3 && LocalMinuteText() != minute; ++attempt) {
        minute = LocalMinuteText();
        fromSite = AnswersIn(site);
        fromGuide = AnswersIn(guide);
    }
    ASSERT_EQ(LocalMinuteText(), minute) << "the minute turned at every attempt";
    EXPECT_TRUE(log.Since().empty());

    std::vector<std::vector<std::string>> calls = MeterCalls();
    ASSERT_EQ(fromGuide.size(), calls.size());
    for (size_t i = 0; i < calls.size(); ++i) {
        std::string call;
        for (const std::string& field : calls[i]) call += field + " | ";
        SCOPED_TRACE(call);
        if (HoldsDecodedReference(fromSite[i]))
            EXPECT_EQ(Readable(fromGuide[i]), Readable(fromSite[i]));
        else
            EXPECT_EQ(fromGuide[i], fromSite[i]);
    }
    // A show is on now on each channel: the comparison is of real answers.
    for (size_t i = 0; i < calls.size(); i += calls.size() / std::size(Channels))
        EXPECT_EQ(fromSite[i].find("Ingen Nuv\xE6rende Udsendelse"), std::string::npos) << fromSite[i];

    // The files under the meters are the site's, line for line: the listing
    // day on now and the later days of the week.
    for (const char* channel : Channels) {
        SCOPED_TRACE(channel);
        std::string name = std::string(channel) + ".txt";
        EXPECT_EQ(ComparableFile(guide.Read("Sendora\\" + name)),
                  ComparableFile(site.Read("Sendora\\" + name)));
        for (int day = 1; day < 7; ++day) {
            std::string later = "Sendora\\Dage\\" + std::string(channel) + "." + std::to_string(day) + ".txt";
            ASSERT_TRUE(site.Exists(later)) << later;
            EXPECT_EQ(ComparableFile(guide.Read(later)), ComparableFile(site.Read(later))) << later;
        }
    }
}

}  // namespace
