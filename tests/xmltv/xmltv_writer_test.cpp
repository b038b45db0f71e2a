#include "xmltv/xmltv_writer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

// A guide cache file as the scraper writes it: the source line, the show
// lines and the channel info line, each ending with CR LF.
std::string CacheFile(const std::string& stamp, const std::string& day,
                      const std::vector<std::string>& shows) {
    std::string file =
        "[Data fra http://127.0.0.1:47080/tv/ for TV2 " + day + " opdateret d. " + stamp + "]\r\n";
    for (const std::string& show : shows) file += show + "\r\n";
    return file + "[Channel Info: Day = \"" + day + "\" LastDayEnd = \"24:25\"]\r\n";
}

// A fixture of tests/fixtures without its first line, the note that says
// what it exercises.
std::string Fixture(const std::string& name) {
    std::ifstream in(std::string(SENDORA_FIXTURES_DIR) + name, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    std::string text = all.str();
    EXPECT_FALSE(text.empty()) << "missing fixture " << name;
    return text.substr(text.find('\n') + 1);
}

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(XmltvDocument, TheWholeDocumentOfOneChannel) {
    xmltv::ChannelInput channel{"TV2ØST",
                                "8",
                                "C:\\Samurize\\Skins\\TvIkoner\\8.gif",
                                {CacheFile("12/06/2026 kl. 07:05:09", "Fredag",
                                           {"==21:00##23:50##Ærø &amp; Fanø##Dokumentar om &quot;øerne&quot; "
                                            "&lt;HD&gt;##Dokumentar##KanalID=8###",
                                            "==23:50##00:25##Nyheder##N/A##N/A##KanalID=8###"})}};
    xmltv::Document document = xmltv::WriteDocument({channel});
    EXPECT_EQ(
        document.xml,
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE tv SYSTEM \"xmltv.dtd\">\n"
        "<tv generator-info-name=\"Sendora\">\n"
        "  <channel id=\"tv2oest.dk\">\n"
        "    <display-name lang=\"da\">TV2\xC3\x98ST</display-name>\n"
        "    <icon src=\"file:///C:/Samurize/Skins/TvIkoner/8.gif\"/>\n"
        "  </channel>\n"
        "  <programme start=\"20260612210000 +0200\" stop=\"20260612235000 +0200\" channel=\"tv2oest.dk\">\n"
        "    <title lang=\"da\">\xC3\x86r\xC3\xB8 &amp; Fan\xC3\xB8</title>\n"
        "    <desc lang=\"da\">Dokumentar om &quot;\xC3\xB8"
        "erne&quot; &lt;HD&gt;</desc>\n"
        "    <category lang=\"da\">Dokumentar</category>\n"
        "  </programme>\n"
        "  <programme start=\"20260612235000 +0200\" stop=\"20260613002500 +0200\" channel=\"tv2oest.dk\">\n"
        "    <title lang=\"da\">Nyheder</title>\n"
        "  </programme>\n"
        "</tv>\n");
    EXPECT_EQ(document.skippedProgrammes, 0);
}

TEST(XmltvDocument, NoChannelsGiveAnEmptyTvElement) {
    xmltv::Document document = xmltv::WriteDocument({});
    EXPECT_EQ(document.xml,
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<!DOCTYPE tv SYSTEM \"xmltv.dtd\">\n"
              "<tv generator-info-name=\"Sendora\">\n"
              "</tv>\n");
    EXPECT_EQ(document.skippedProgrammes, 0);
}

TEST(XmltvDocument, AllChannelsComeBeforeTheProgrammesInTheFormatsOrder) {
    std::string day = CacheFile("12/06/2026 kl. 07:05:09", "Fredag",
                                {"==06:00##07:00##Morgen##Nyt##Nyheder##KanalID=1###"});
    xmltv::Document document = xmltv::WriteDocument(
        {{"TV2", "1", "", {day}}, {"DR1", "3", "/srv/logos/3.gif", {day}}, {"TV3+", "12", "", {}}});
    const std::string& xml = document.xml;
    size_t lastChannel = xml.rfind("<channel ");
    size_t firstProgramme = xml.find("<programme ");
    ASSERT_NE(lastChannel, std::string::npos);
    ASSERT_NE(firstProgramme, std::string::npos);
    EXPECT_LT(lastChannel, firstProgramme);
    EXPECT_LT(xml.find("id=\"tv2.dk\""), xml.find("id=\"dr1.dk\""));
    EXPECT_LT(xml.find("id=\"dr1.dk\""),
              xml.find("id=\"tv3plus.dk\""));  // a channel without days is listed too
    EXPECT_EQ(Count(xml, "<icon "), 1u);
    EXPECT_LT(xml.find("channel=\"tv2.dk\""), xml.find("channel=\"dr1.dk\""));
    size_t title = xml.find("<title"), desc = xml.find("<desc"), category = xml.find("<category");
    EXPECT_LT(title, desc);
    EXPECT_LT(desc, category);
    EXPECT_LT(category, xml.find("</programme>"));
}

TEST(XmltvDocument, DescAndCategoryAreLeftOutWhenNotAvailableButATitleNeverIs) {
    struct Row {
        const char* name;
        const char* line;
        const char* title;
        bool desc;
        bool category;
    };
    const Row rows[] = {
        {"all there", "==06:00##07:00##T##D##Film##K###", "T", true, true},
        {"N/A description", "==06:00##07:00##T##N/A##Film##K###", "T", false, true},
        {"N/A category", "==06:00##07:00##T##D##N/A##K###", "T", true, false},
        {"empty description", "==06:00##07:00##T####Film##K###", "T", false, true},
        {"a blank description", "==06:00##07:00##T##&nbsp; ##Film##K###", "T", false, true},
        {"N/A title", "==06:00##07:00##N/A##D##N/A##K###", "N/A", true, false},
        {"empty title", "==06:00##07:00####D##N/A##K###", "N/A", true, false},
        {"a title of controls", "==06:00##07:00##\x01\x02##D##N/A##K###", "N/A", true, false},
        {"N/A only when exact", "==06:00##07:00##T##n/a##N/A ##K###", "T", true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::string xml =
            xmltv::WriteDocument(
                {{"TV2", "1", "", {CacheFile("12/06/2026 kl. 07:05:09", "Fredag", {row.line})}}})
                .xml;
        EXPECT_NE(xml.find(std::string("<title lang=\"da\">") + row.title + "</title>"), std::string::npos)
            << xml;
        EXPECT_EQ(xml.find("<desc") != std::string::npos, row.desc) << xml;
        EXPECT_EQ(xml.find("<category") != std::string::npos, row.category) << xml;
    }
}

TEST(XmltvDocument, ADamagedDayLeavesOutAndCountsWhatCannotBeTimed) {
    xmltv::Document document = xmltv::WriteDocument({{"DR1", "3", "", {Fixture("xmltv_damaged_day.txt")}}});
    EXPECT_EQ(document.skippedProgrammes, 7);
    EXPECT_EQ(Count(document.xml, "<programme "), 3u);
    EXPECT_NE(document.xml.find("start=\"20260612060000 +0200\" stop=\"20260612063000 +0200\""),
              std::string::npos);
    EXPECT_NE(document.xml.find("start=\"20260612090000 +0200\" stop=\"20260612100000 +0200\""),
              std::string::npos);
    EXPECT_NE(document.xml.find("<title lang=\"da\">Efter et hul</title>"), std::string::npos);
    EXPECT_NE(document.xml.find("<desc lang=\"da\">Beskrivelse med styretegn</desc>"), std::string::npos);
    EXPECT_EQ(document.xml.find("Kort linje"), std::string::npos);
    EXPECT_EQ(document.xml.substr(document.xml.size() - 6), "</tv>\n");
}

TEST(XmltvDocument, ADayWithoutADownloadDateIsLeftOutWholeAndTheNextIsStillDated) {
    std::string undated =
        "==06:00##07:00##A##B##N/A##K###\r\n==07:00##08:00##B##B##N/A##K###\r\n"
        "[Channel Info: Day = \"Fredag\" LastDayEnd = \"24:25\"]\r\n";
    std::string brokenStamp =
        CacheFile("12/06/2026 kl. 7:05:09", "Fredag", {"==06:00##07:00##C##D##N/A##K###"});
    std::string saturday =
        CacheFile("12/06/2026 kl. 07:05:09", "Lørdag", {"==06:00##07:00##E##F##N/A##K###"});
    xmltv::Document document = xmltv::WriteDocument({{"TV2", "1", "", {undated, brokenStamp, saturday}}});
    EXPECT_EQ(document.skippedProgrammes, 3);
    EXPECT_EQ(Count(document.xml, "<programme "), 1u);
    EXPECT_NE(document.xml.find("start=\"20260613060000 +0200\""), std::string::npos) << document.xml;
}

TEST(XmltvDocument, DaysFollowOneAnotherAndTheSkippedCountAddsUpOverChannels) {
    std::string friday =
        CacheFile("12/06/2026 kl. 07:05:09", "Fredag",
                  {"==23:00##00:30##Sen##N/A##N/A##K###", "==00:30##01:05##Nat##N/A##N/A##K###"});
    std::string saturday =
        CacheFile("13/06/2026 kl. 06:00:00", "Lørdag",
                  {"==06:00##07:00##Morgen##N/A##N/A##K###", "==xx##07:00##?##N/A##N/A##K###"});
    xmltv::Document document =
        xmltv::WriteDocument({{"TV2", "1", "", {friday, saturday}}, {"DR1", "3", "", {saturday}}});
    EXPECT_EQ(document.skippedProgrammes, 2);
    EXPECT_NE(
        document.xml.find("start=\"20260613003000 +0200\" stop=\"20260613010500 +0200\" channel=\"tv2.dk\""),
        std::string::npos);
    EXPECT_NE(
        document.xml.find("start=\"20260613060000 +0200\" stop=\"20260613070000 +0200\" channel=\"tv2.dk\""),
        std::string::npos);
    EXPECT_NE(
        document.xml.find("start=\"20260613060000 +0200\" stop=\"20260613070000 +0200\" channel=\"dr1.dk\""),
        std::string::npos);
}

TEST(XmltvDocument, WhateverTheFileHoldsNoByteLeavesTheTextUnescaped) {
    std::string nasty;
    for (int c = 1; c < 256; ++c)
        if (c != '\n' && c != '\r' && c != '#') nasty += static_cast<char>(c);
    std::string day = CacheFile("12/06/2026 kl. 07:05:09", "Fredag",
                                {"==06:00##07:00##" + nasty + "##&#1;&#xFFFF;&lt;&#60;]]>##<b>&##K###"});
    xmltv::Document document = xmltv::WriteDocument({{"TV<2>&\"", "1", "", {day}}});
    const std::string& xml = document.xml;
    EXPECT_EQ(document.skippedProgrammes, 0);
    // Only the document's own markup holds < and >; every & begins one of the five references.
    size_t body = xml.find("<tv ");
    for (size_t at = xml.find('&'); at != std::string::npos; at = xml.find('&', at + 1)) {
        std::string rest = xml.substr(at, 6);
        EXPECT_TRUE(rest.rfind("&amp;", 0) == 0 || rest.rfind("&lt;", 0) == 0 || rest.rfind("&gt;", 0) == 0 ||
                    rest.rfind("&quot;", 0) == 0)
            << rest;
    }
    EXPECT_EQ(Count(xml.substr(body), "<"), Count(xml.substr(body), ">"));
    // Declaration, doctype, tv, channel, display-name, programme, title, desc and category: 16 in all.
    EXPECT_EQ(Count(xml, "<"), 16u);
    for (unsigned char c : xml) EXPECT_TRUE(c >= 0x20 || c == '\n' || c == '\t') << static_cast<int>(c);
    EXPECT_NE(xml.find("<display-name lang=\"da\">TV&lt;2&gt;&amp;&quot;</display-name>"), std::string::npos);
    EXPECT_NE(xml.find("<desc lang=\"da\">&lt;&lt;]]&gt;</desc>"), std::string::npos);
    EXPECT_NE(xml.find("<category lang=\"da\">&lt;b&gt;&amp;</category>"), std::string::npos);
}

}  // namespace
