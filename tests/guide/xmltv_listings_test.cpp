// An XMLTV document made into the guide files' listing days: times with
// their offsets, the 05:00 day, missing stops and overlaps, languages,
// sub-titles, channel matching, texts, and documents that give nothing.
#include "guide/xmltv/xmltv_listings.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/fake/fakes.h"
#include "platform/xml_reader.h"

namespace {

using guide::xmltv::Conversion;
using guide::xmltv::ConversionRequest;

// 15 January 2027, 12:00 UTC: the listing day of the 15th is current (the
// doubles' zone is UTC unless a test sets one).
const platform::LocalTime Noon{2027, 1, 15, 5, 12, 0, 0, 0};

Conversion Convert(const std::string& document, const std::string& channelMap = "",
                   const std::string& languages = "", platform::LocalTime now = Noon) {
    size_t at = 0;
    platform::XmlReaderPtr reader = platform::OpenXmlReader([&](char* buffer, size_t size) {
        size_t n = std::min(size, document.size() - at);
        document.copy(buffer, n, at);
        at += n;
        return static_cast<long>(n);
    });
    ConversionRequest request;
    request.keys = {{"DR1", "3"}, {"DR2", "4"}, {"TV2", "1"}, {"TV2\xD8ST", "23"}};
    request.channelMap = guide::xmltv::ChannelMap(channelMap);
    request.languages = guide::xmltv::LanguageList(languages);
    request.sourceName = "guide.xml";
    request.now = now;
    return guide::xmltv::ConvertDocument(*reader, request);
}

std::string Document(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE tv SYSTEM \"xmltv.dtd\">\n"
           "<tv><channel id=\"dr1.dk\"><display-name>DR 1</display-name></channel>\n" +
           body + "</tv>\n";
}

std::string Programme(const std::string& start, const std::string& stop, const std::string& title,
                      const std::string& extra = "", const std::string& channel = "dr1.dk") {
    return "<programme start=\"" + start + "\"" + (stop.empty() ? "" : " stop=\"" + stop + "\"") +
           " channel=\"" + channel + "\"><title>" + title + "</title>" + extra + "</programme>\n";
}

// The show lines of DR1's listing day `day` (0 the current one), without the
// source line and the channel info line.
std::string ShowLines(const Conversion& conversion, int day = 0, const std::string& key = "DR1") {
    auto found = conversion.days.find(key);
    if (found == conversion.days.end()) return "(no days)";
    for (const auto& converted : found->second) {
        if (converted.dayNumber != day) continue;
        const std::string& text = converted.guideText;
        size_t begin = text.find("\r\n") + 2;
        return text.substr(begin, text.rfind("[Channel Info") - begin);
    }
    return "(no such day)";
}

std::string Line(const char* start, const char* end, const char* title, const char* description = "N/A",
                 const char* category = "N/A", const char* link = "KanalID=3") {
    return std::string("==") + start + "##" + end + "##" + title + "##" + description + "##" + category +
           "##" + link + "###\r\n";
}

TEST(XmltvTimes, OffsetsGiveTheirUtcMomentAndBadTimesNothing) {
    struct Row {
        const char* time;
        bool parses;
        int day, hour, minute;
    };
    const Row rows[] = {
        {"20270115200500 +0100", true, 15, 19, 5},  {"20270115200500 +0000", true, 15, 20, 5},
        {"20270115200500 -0500", true, 16, 1, 5},   {"20270115200500 +0530", true, 15, 14, 35},
        {"20270115200500", true, 15, 20, 5},        {"202701152005", true, 15, 20, 5},
        {"20270115003000 +0100", true, 14, 23, 30}, {"2027011520", false, 0, 0, 0},
        {"20270230200500 +0100", false, 0, 0, 0},   {"20270115250000 +0100", false, 0, 0, 0},
        {"20270115200500 0100", false, 0, 0, 0},    {"20270115200500 +01", false, 0, 0, 0},
        {"x0270115200500", false, 0, 0, 0},         {"", false, 0, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.time);
        auto moment = guide::xmltv::UtcMomentOf(row.time);
        ASSERT_EQ(moment.has_value(), row.parses);
        if (!moment) continue;
        EXPECT_EQ(moment->day, row.day);
        EXPECT_EQ(moment->hour, row.hour);
        EXPECT_EQ(moment->minute, row.minute);
    }
}

TEST(XmltvListings, ProgrammesBecomeTheDaysShowLinesWithTheirEnds) {
    struct Row {
        const char* name;
        std::string body;
        std::string lines;
    };
    const Row rows[] = {
        {"offsets into the meters' clock",
         Programme("20270115200000 +0100", "20270115210000 +0100", "Nyhederne") +
             Programme("20270115150000 -0500", "20270115203000 -0500", "Fra New York"),
         Line("19:00", "20:00", "Nyhederne") + Line("20:00", "01:30", "Fra New York")},
        {"a missing stop ends at the next start",
         Programme("20270115180000 +0000", "", "F\xC3\xB8rst") +
             Programme("20270115190000 +0000", "", "Sidst"),
         Line("18:00", "19:00", "F\xF8rst") + Line("19:00", "19:35", "Sidst")},
        {"an overlap is cut at the next start, the document's order of no matter",
         Programme("20270115190000 +0000", "20270115200000 +0000", "Anden") +
             Programme("20270115180000 +0000", "20270115193000 +0000", "F\xC3\xB8rste"),
         Line("18:00", "19:00", "F\xF8rste") + Line("19:00", "20:00", "Anden")},
        {"a stop before its start counts as missing",
         Programme("20270115180000 +0000", "20270115170000 +0000", "Bagl\xC3\xA6ns"),
         Line("18:00", "18:35", "Bagl\xE6ns")},
        {"05:00 begins the day; 04:59 is the day before's",
         Programme("20270115045900 +0000", "20270115050000 +0000", "Nat") +
             Programme("20270115050000 +0000", "20270115060000 +0000", "Morgen") +
             Programme("20270116045000 +0000", "20270116053000 +0000", "Sen nat"),
         Line("05:00", "06:00", "Morgen") + Line("04:50", "05:30", "Sen nat")},
        {"sub-title after the title, the first category, the preferred language",
         Programme("20270115180000 +0000", "20270115190000 +0000", "Hammerslag",
                   "<title lang=\"da\">Hammerslag DK</title><sub-title>Afsnit 3</sub-title>"
                   "<desc lang=\"en\">Houses</desc><desc lang=\"da\">Huse</desc>"
                   "<category lang=\"en\">Lifestyle</category><category lang=\"da\">Livsstil</category>"
                   "<category lang=\"da\">Hjem</category>"),
         Line("18:00", "19:00", "Hammerslag DK: Afsnit 3", "Huse", "Livsstil")},
        {"texts as the site's: references, the code page, blanks",
         Programme("20270115180000 +0000", "20270115190000 +0000",
                   "Hjem &amp; have &lt;HD&gt; \xE2\x82\xAC \xC5\x82",
                   "<desc>\"Citat\" #1\n  n\xC3\xA6ste linje</desc>"),
         Line("18:00", "19:00", "Hjem &amp; have &lt;HD&gt; \x80 &#322;",
              "&quot;Citat&quot; &#35;1   n\xE6ste linje")},
        {"programmes outside the days kept, and of other channels, are left out",
         Programme("20270114180000 +0000", "20270114190000 +0000", "I g\xC3\xA5r") +
             Programme("20270115180000 +0000", "20270115190000 +0000", "I dag") +
             Programme("20270115180000 +0000", "20270115190000 +0000", "Anden kanal", "", "other.example"),
         Line("18:00", "19:00", "I dag")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Conversion conversion = Convert(Document(row.body));
        EXPECT_EQ(conversion.problem, "");
        EXPECT_EQ(ShowLines(conversion), row.lines);
    }
}

TEST(XmltvListings, EachDayHasTheSourceLineAndTheChannelInfoLineOfAPage) {
    Conversion conversion =
        Convert(Document(Programme("20270115230000 +0000", "20270116002500 +0000", "Natnyt") +
                         Programme("20270117100000 +0000", "20270117110000 +0000", "S\xC3\xB8ndag")));
    ASSERT_EQ(conversion.days["DR1"].size(), 2u);
    const auto& today = conversion.days["DR1"][0];
    EXPECT_EQ(today.dayNumber, 0);
    EXPECT_EQ(today.guideText,
              "[Data fra guide.xml for DR1 Fredag opdateret d. 15/01/2027 kl. 12:00:00]\r\n" +
                  Line("23:00", "00:25", "Natnyt") +
                  "[Channel Info: Day = \"Fredag\" LastDayEnd = \"24:25\"]");
    EXPECT_EQ(today.shows, 1);
    EXPECT_EQ(conversion.days["DR1"][1].dayNumber, 2);
    EXPECT_NE(conversion.days["DR1"][1].guideText.find(" for DR1 S\xF8ndag opdateret"), std::string::npos);
}

// A zone of the meters' clock that changes to summer time at 01:00 UTC on
// 28 March 2027 and back at 01:00 UTC on 31 October 2027, as Denmark's.
platform::LocalTime DanishLike(const platform::LocalTime& utc) {
    auto minutes = [](const platform::LocalTime& t) {
        return ((t.month * 31 + t.day) * 24 + t.hour) * 60 + t.minute;
    };
    platform::LocalTime spring{2027, 3, 28, 0, 1, 0, 0, 0}, autumn{2027, 10, 31, 0, 1, 0, 0, 0};
    int offset = minutes(utc) >= minutes(spring) && minutes(utc) < minutes(autumn) ? 2 : 1;
    platform::LocalTime local = utc;
    local.hour += offset;
    if (local.hour >= 24) {
        local.hour -= 24;
        local.day += 1;  // the nights tested stay inside their month
    }
    return local;
}

TEST(XmltvListings, BothClockChangeNightsKeepEveryShowInItsHour) {
    platform::SetLocalZone(DanishLike);
    struct Row {
        const char* name;
        platform::LocalTime now;
        std::string body;
        std::string lines;
    };
    const Row rows[] = {
        {"spring: 02:00 does not come",
         {2027, 3, 27, 6, 12, 0, 0, 0},
         Programme("20270328003000 +0000", "20270328010000 +0000", "F\xC3\xB8r") +
             Programme("20270328010000 +0000", "20270328013000 +0000", "Efter"),
         Line("01:30", "03:00", "F\xF8r") + Line("03:00", "03:30", "Efter")},
        {"autumn: 02:00 to 03:00 comes twice",
         {2027, 10, 30, 6, 12, 0, 0, 0},
         Programme("20271031003000 +0200", "20271031023000 +0200", "Sommertid") +
             Programme("20271031023000 +0200", "20271031023000 +0100", "Igen"),
         Line("00:30", "02:30", "Sommertid") + Line("02:30", "02:30", "Igen")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ShowLines(Convert(Document(row.body), "", "", row.now)), row.lines);
    }
    platform::SetLocalZone(nullptr);
}

TEST(XmltvListings, KeysFindTheirChannelByMapIdOrDisplayName) {
    const std::string body =
        "<channel id=\"tv2.example\"><display-name>TV 2</display-name></channel>"
        "<channel id=\"x42\"><display-name>TV2 \xC3\x98st</display-name></channel>"
        "<channel id=\"other\"><display-name>DR2</display-name></channel>" +
        Programme("20270115180000 +0000", "20270115190000 +0000", "P\xC3\xA5 DR1") +
        Programme("20270115180000 +0000", "20270115190000 +0000", "P\xC3\xA5 TV 2", "", "tv2.example") +
        Programme("20270115180000 +0000", "20270115190000 +0000", "P\xC3\xA5 \xC3\x98st", "", "x42") +
        Programme("20270115180000 +0000", "20270115190000 +0000", "Anden", "", "other");
    struct Row {
        const char* name;
        const char* map;
        std::map<std::string, std::string> matched;
    };
    const Row rows[] = {
        {"by id before its dot, display names without blanks or case",
         "",
         {{"DR1", "dr1.dk"}, {"DR2", "other"}, {"TV2", "tv2.example"}, {"TV2\xD8ST", "x42"}}},
        {"a map wins, in any letter case of its key",
         "dr1=other, tv2 = x42",
         {{"DR1", "other"}, {"DR2", "other"}, {"TV2", "x42"}, {"TV2\xD8ST", "x42"}}},
        {"a mapped key with a missing channel gets nothing",
         "DR1=nowhere",
         {{"DR1", "nowhere"}, {"DR2", "other"}, {"TV2", "tv2.example"}, {"TV2\xD8ST", "x42"}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Conversion conversion = Convert(Document(body), row.map);
        EXPECT_EQ(conversion.matchedIds, row.matched);
    }
    Conversion plain = Convert(Document(body));
    EXPECT_EQ(ShowLines(plain, 0, "TV2"), Line("18:00", "19:00", "P\xE5 TV 2", "N/A", "N/A", "KanalID=1"));
    EXPECT_EQ(ShowLines(plain, 0, "TV2\xD8ST"),
              Line("18:00", "19:00", "P\xE5 \xD8st", "N/A", "N/A", "KanalID=23"));
    EXPECT_EQ(plain.channels.size(), 4u);
    EXPECT_EQ(ShowLines(Convert(Document(body), "DR1=nowhere")), "(no days)");
}

TEST(XmltvListings, LanguagesChooseTheTextsAndTheFirstIsTheFallback) {
    const std::string body = Programme("20270115180000 +0000", "20270115190000 +0000", "Titel",
                                       "<title lang=\"en\">Title</title><title lang=\"sv\">Titel SV</title>");
    struct Row {
        const char* languages;
        const char* title;
    };
    // By default Danish, then English, before a text without a language.
    const Row rows[] = {
        {"", "Title"}, {"en", "Title"}, {"sv,en", "Titel SV"}, {"de", "Titel"}, {" EN , da", "Title"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.languages);
        EXPECT_EQ(ShowLines(Convert(Document(body), "", row.languages)), Line("18:00", "19:00", row.title));
    }
}

TEST(XmltvListings, ADocumentThatIsNoGuideGivesItsReasonAndNoDay) {
    struct Row {
        const char* name;
        std::string document;
        const char* reason;  // a part of the reason
    };
    std::string deep = "<tv>";
    for (int i = 0; i < 40; ++i) deep += "<a>";
    const Row rows[] = {
        {"not XML", "Der blev ikke fundet nogen udsendelser.", "not well-formed XML"},
        {"an HTML error page", "<html><body><h1>500</h1></body></html>", "root element is <html>"},
        {"truncated", Document(Programme("20270115180000 +0000", "", "Halv")).substr(0, 200),
         "not well-formed"},
        {"entities declared",
         "<!DOCTYPE tv [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]><tv>&b;</tv>",
         "declares entities"},
        {"an external entity",
         "<!DOCTYPE tv [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><tv><channel id=\"a\">&x;</channel></tv>",
         "declares entities"},
        {"an entity not declared, never expanded",
         Document("<channel id=\"a\"><display-name>&nbsp;</display-name></channel>"),
         "Entity 'nbsp' not defined"},
        {"deep nesting", deep, "too deep"},
        {"empty", "", "not"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Conversion conversion = Convert(row.document);
        EXPECT_NE(conversion.problem.find(row.reason), std::string::npos) << conversion.problem;
        EXPECT_TRUE(conversion.days.empty());
    }
}

TEST(XmltvListings, ProgrammesWithoutAChannelOrAStartThatParsesAreSkippedAndCounted) {
    Conversion conversion = Convert(
        Document(Programme("2027011518", "", "Kort tid") + Programme("20270115180000 +0000", "", "God") +
                 "<programme start=\"20270115190000 +0000\"><title>Ingen kanal</title></programme>"));
    EXPECT_EQ(conversion.problem, "");
    EXPECT_EQ(conversion.programmesSkipped, 2);
    EXPECT_EQ(ShowLines(conversion), Line("18:00", "18:35", "God"));
}

TEST(XmltvListings, FoldedNamesIgnoreCaseBlanksAndPunctuation) {
    EXPECT_EQ(guide::xmltv::FoldedName("DR 1"), "dr1");
    EXPECT_EQ(guide::xmltv::FoldedName("dr1.dk"), "dr1dk");
    EXPECT_EQ(guide::xmltv::FoldedName("TV2 \xC3\x98st"), "tv2\xC3\xB8st");
    EXPECT_EQ(guide::xmltv::FoldedName("--"), "");
}

}  // namespace
