#include "xmltv/xml_text.h"

#include <gtest/gtest.h>

namespace {

// The document text of a site text: entities decoded once, cleaned, escaped.
std::string FromHtml(std::string_view cp1252) { return xmltv::EscapedUtf8(xmltv::ReadableHtmlText(cp1252)); }

TEST(Windows1252, DanishLettersAndTheHighRangeBecomeTheirCharacters) {
    EXPECT_EQ(xmltv::XmlText("TV2ØST"), "TV2\xC3\x98ST");  // the literal is Windows-1252 in this build
    EXPECT_EQ(xmltv::XmlText("\xE6\xF8\xE5 \xC6\xD8\xC5"),
              "\xC3\xA6\xC3\xB8\xC3\xA5 \xC3\x86\xC3\x98\xC3\x85");
    EXPECT_EQ(xmltv::XmlText("\x80 \x96 \x93x\x94"), "\xE2\x82\xAC \xE2\x80\x93 \xE2\x80\x9Cx\xE2\x80\x9D");
    EXPECT_EQ(xmltv::Cp1252ToCodePoints("a\x81\x8D\x8F\x90\x9D"
                                        "b"),
              U"ab");  // bytes without a character
    EXPECT_EQ(xmltv::XmlText("\xFF"), "\xC3\xBF");
}

TEST(Escapes, MarkupCharactersAreWrittenAsReferencesOnce) {
    EXPECT_EQ(xmltv::XmlText("a & b < c > d \"e\" 'f'"), "a &amp; b &lt; c &gt; d &quot;e&quot; 'f'");
    EXPECT_EQ(xmltv::XmlText("&amp;"), "&amp;amp;");  // a channel name is not HTML
    EXPECT_EQ(xmltv::XmlText(""), "");
}

TEST(HtmlEntities, DecodedOnceBeforeTheEscapes) {
    struct Row {
        const char* name;
        const char* site;
        const char* document;
    };
    const Row rows[] = {
        {"amp then the escape", "Ærø &amp; Fanø", "\xC3\x86r\xC3\xB8 &amp; Fan\xC3\xB8"},
        {"decoded once only", "&amp;amp; &amp;lt;", "&amp;amp; &amp;lt;"},
        {"the five", "&lt;b&gt; &quot;x&quot; &apos;y&apos;", "&lt;b&gt; &quot;x&quot; 'y'"},
        {"nbsp inside", "a&nbsp;b",
         "a\xC2\xA0"
         "b"},
        {"dashes", "a &ndash; b &mdash; c", "a \xE2\x80\x93 b \xE2\x80\x94 c"},
        {"Danish letters", "&aelig;&oslash;&aring;&AElig;&Oslash;&Aring;",
         "\xC3\xA6\xC3\xB8\xC3\xA5\xC3\x86\xC3\x98\xC3\x85"},
        {"other Latin-1", "&eacute;&Uuml;&szlig;&copy;&yuml;&iexcl;",
         "\xC3\xA9\xC3\x9C\xC3\x9F\xC2\xA9\xC3\xBF\xC2\xA1"},
        {"names are case-sensitive", "&Aring;&aring;&ARING;", "\xC3\x85\xC3\xA5&amp;ARING;"},
        {"symbols", "&hellip;&euro;&bull;&trade;", "\xE2\x80\xA6\xE2\x82\xAC\xE2\x80\xA2\xE2\x84\xA2"},
        {"decimal", "&#229;&#38;&#60;", "\xC3\xA5&amp;&lt;"},
        {"hexadecimal", "&#xE5;&#XC5;&#x1F4FA;", "\xC3\xA5\xC3\x85\xF0\x9F\x93\xBA"},
        {"leading zeros", "&#00229;&#x00e5;", "\xC3\xA5\xC3\xA5"},
        {"128-159 read as Windows-1252", "&#150;&#128;&#x93;", "\xE2\x80\x93\xE2\x82\xAC\xE2\x80\x9C"},
        {"unknown name stays", "&foo; &nbspx;", "&amp;foo; &amp;nbspx;"},
        {"without semicolon stays", "&amp &nbsp &#229 A&B", "&amp;amp &amp;nbsp &amp;#229 A&amp;B"},
        {"no digits stays", "&#; &#x; &#xg; &#12a;", "&amp;#; &amp;#x; &amp;#xg; &amp;#12a;"},
        {"a lone ampersand at the end", "Rock &", "Rock &amp;"},
        {"a long name stays", "&aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa;",
         "&amp;aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa;"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(FromHtml(row.site), row.document);
    }
}

TEST(DocumentCharacters, ControlsAndForbiddenReferencesAreDroppedSoTheDocumentStaysWellFormed) {
    struct Row {
        const char* name;
        std::string site;
        const char* document;
    };
    const Row rows[] = {
        {"control bytes",
         std::string("a\x01"
                     "b\x1F"
                     "c\x7F"
                     "d\x00"
                     "e",
                     9),
         "abcde"},
        {"tab, LF and CR stay inside, CR as a reference", "a\tb\nc\rd", "a\tb\nc&#13;d"},
        {"a reference to CR stays a reference", "Nyheder&#13;Vejret&#x0D;", "Nyheder&#13;Vejret"},
        {"references to controls", "a&#0;b&#1;c&#x1B;d&#127;e&#129;f&#x9D;g", "abcdefg"},
        {"references to tab and LF stay", "a&#9;b&#10;c", "a\tb\nc"},
        {"surrogates and non-characters", "a&#xD800;b&#xDFFF;c&#xFFFE;d&#xFFFF;e", "abcde"},
        {"beyond Unicode", "a&#x110000;b&#99999999999999999999;c", "abc"},
        {"the last characters allowed", "&#xD7FF;&#xE000;&#xFFFD;&#x10FFFF;",
         "\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBD\xF4\x8F\xBF\xBF"},
        {"white space around is trimmed", " \t&nbsp;Titel&ensp;&#160; ", "Titel"},
        {"only white space is nothing", "&nbsp; &emsp;&thinsp;", ""},
        {"controls around white space", "\x01 Titel \x02", "Titel"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(FromHtml(row.site), row.document);
    }
    // Escaping alone also refuses what a document may not hold.
    EXPECT_EQ(xmltv::EscapedUtf8(std::u32string{U'a', 0x0B, 0x85, 0xD800, 0x110000, U'b'}), "ab");
    EXPECT_FALSE(xmltv::IsDocumentCharacter(0xFFFFFFFF));
    EXPECT_TRUE(xmltv::IsDocumentCharacter(0x20));
}

}  // namespace

// The command's texts: the same decoding as the document's, but nothing is
// escaped or trimmed, and what a terminal must not get becomes "?".
TEST(ReadableUtf8, DecodedOnceWithTerminalControlsMadeHarmless) {
    struct Row {
        const char* name;
        std::string site;
        const char* shown;
    };
    const Row rows[] = {
        {"amp and quot", "Hjem &amp; have, Quizzen &quot;Hvem ved mest?&quot;",
         "Hjem & have, Quizzen \"Hvem ved mest?\""},
        {"decoded once only", "&amp;amp; &amp;lt;", "&amp; &lt;"},
        {"lt gt apos", "&lt;b&gt; &apos;y&apos;", "<b> 'y'"},
        {"nbsp kept as a character", "a&nbsp;b",
         "a\xC2\xA0"
         "b"},
        {"Danish named letters", "&aelig;&oslash;&aring;&AElig;&Oslash;&Aring;",
         "\xC3\xA6\xC3\xB8\xC3\xA5\xC3\x86\xC3\x98\xC3\x85"},
        {"decimal and hexadecimal", "S&#248;ren &#x263A;", "S\xC3\xB8ren \xE2\x98\xBA"},
        {"Windows-1252 letters as they are", "\xC6r\xF8 \x96 \x80",
         "\xC3\x86r\xC3\xB8 \xE2\x80\x93 \xE2\x82\xAC"},
        {"unknown and unterminated stay", "&foo; &amp A&B &#;", "&foo; &amp A&B &#;"},
        {"blanks at the ends stay", " 18:25 Vejret ", " 18:25 Vejret "},
        {"tab and line feed stay", "a\tb\nc", "a\tb\nc"},
        {"control bytes become ?",
         std::string("a\x1B[2Jb\rc\x7F"
                     "d\x00"
                     "e",
                     12),
         "a?[2Jb?c?d?e"},
        {"references to controls become ?", "&#27;[31m&#x9B;&#129;&#1114112;", "?[31m\xE2\x80\xBA??"},
        {"bidirectional and zero-width format characters become ?",
         "&#8238;lacsaP&#x202C; a&#x200b;b&zwj;c&lrm;d&#x2066;e&#xFEFF;f&#x61C;g&#xE0041;h&#xFFF9;i",
         "?lacsaP? a?b?c?d?e?f?g?h?i"},
        {"line and paragraph separators become ?", "a&#x2028;b&#8233;c", "a?b?c"},
        {"the soft hyphen and the spaces stay", "Fod&shy;bold&#x202F;og&#x2003;tennis&#x2010;",
         "Fod\xC2\xAD"
         "bold\xE2\x80\xAFog\xE2\x80\x83tennis\xE2\x80\x90"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(xmltv::ReadableUtf8(row.site), row.shown);
    }
}
