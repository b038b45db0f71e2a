// The XMLTV writer's fuzz target is only as strict as its checker: each row
// is a document the checker must take or refuse.
#include "tests/fuzz/xml_check.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string Prolog = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE tv SYSTEM \"xmltv.dtd\">\n";

TEST(XmlCheck, TakesWellFormedDocuments) {
    const char* const rows[] = {
        "<tv/>\n",
        "<tv generator-info-name=\"Sendora\">\n  <channel id=\"tv2.dk\"/>\n</tv>\n",
        "<tv><title lang=\"da\">Hjem &amp; have &lt;3 &gt; &quot;x&quot; &apos; &#65; &#x42; "
        "&#xE6;</title></tv>",
        "<tv><t>\xC3\xA6\xC3\xB8\xC3\xA5 \xE2\x82\xAC \xF0\x9F\x93\xBA</t></tv>",
        "<tv a=\"1\" b = \"2\"\n><x/></tv>",
    };
    for (const char* row : rows) {
        SCOPED_TRACE(row);
        xml_check::Result result = xml_check::Check(Prolog + row);
        EXPECT_TRUE(result.wellFormed) << result.problem;
    }
    const std::string document = Prolog + "<tv><channel id=\"a&amp;b\"/></tv>";
    xml_check::Result result = xml_check::Check(document);
    ASSERT_EQ(result.elements.size(), 2u);
    EXPECT_EQ(result.elements[1], "channel");
    ASSERT_NE(result.AttributeOf(1, "id"), nullptr);
    EXPECT_EQ(*result.AttributeOf(1, "id"), "a&amp;b");
    EXPECT_EQ(result.AttributeOf(0, "id"), nullptr);
}

TEST(XmlCheck, RefusesWhatIsNotWellFormed) {
    struct Row {
        const char* name;
        std::string document;
    };
    const Row rows[] = {
        {"no declaration", "<tv/>"},
        {"end tag that does not match", Prolog + "<tv><x></tv>"},
        {"element not closed", Prolog + "<tv><x>"},
        {"bare ampersand", Prolog + "<tv>a & b</tv>"},
        {"unknown entity", Prolog + "<tv>&nbsp;</tv>"},
        {"reference to NUL", Prolog + "<tv>&#0;</tv>"},
        {"reference past the last character", Prolog + "<tv>&#x110000;</tv>"},
        {"reference to a surrogate", Prolog + "<tv>&#xD800;</tv>"},
        {"single-quoted attribute", Prolog + "<tv a='1'/>"},
        {"unquoted attribute", Prolog + "<tv a=1/>"},
        {"attribute twice", Prolog + "<tv a=\"1\" a=\"2\"/>"},
        {"< in an attribute value", Prolog + "<tv a=\"<\"/>"},
        {"quote in an attribute value", Prolog + "<tv a=\"x\"y\"/>"},
        {"control character", Prolog + "<tv>\x01</tv>"},
        {"UTF-8 cut short", Prolog + "<tv>\xC3</tv>"},
        {"overlong UTF-8", Prolog + "<tv>\xC0\x80</tv>"},
        {"surrogate in UTF-8", Prolog + "<tv>\xED\xA0\x80</tv>"},
        {"Windows-1252 byte", Prolog + "<tv>B\xF8rn</tv>"},
        {"U+FFFE", Prolog + "<tv>\xEF\xBF\xBE</tv>"},
        {"two roots", Prolog + "<tv/><tv/>"},
        {"text outside the root", Prolog + "x<tv/>"},
        {"]]> in text", Prolog + "<tv>]]></tv>"},
        {"name that starts with a digit", Prolog + "<1tv/>"},
        {"attribute without a blank before it", Prolog + "<tv a=\"1\"b=\"2\"/>"},
        {"no root", Prolog},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_FALSE(xml_check::Check(row.document).wellFormed);
    }
}

}  // namespace
