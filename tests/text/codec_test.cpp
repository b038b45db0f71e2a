// The codec: Windows-1252 to and from UTF-8 and UTF-16, and what becomes of
// bytes that are not well-formed UTF-8 under each rule.
#include "text/codec.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string Replacement8 = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

std::string One(int byte) { return std::string(1, static_cast<char>(byte)); }

// ------------------------------------------------------------ Windows-1252

TEST(Cp1252, EveryByteFrom80To9FAndTheFiveWithoutACharacter) {
    struct Row {
        int byte;
        char32_t code;   // as Windows' table reads it
        bool undefined;  // no character in the code page
        const char* utf8;
    };
    const Row rows[] = {
        {0x80, 0x20AC, false, "\xE2\x82\xAC"}, {0x81, 0x0081, true, "\xC2\x81"},
        {0x82, 0x201A, false, "\xE2\x80\x9A"}, {0x83, 0x0192, false, "\xC6\x92"},
        {0x84, 0x201E, false, "\xE2\x80\x9E"}, {0x85, 0x2026, false, "\xE2\x80\xA6"},
        {0x86, 0x2020, false, "\xE2\x80\xA0"}, {0x87, 0x2021, false, "\xE2\x80\xA1"},
        {0x88, 0x02C6, false, "\xCB\x86"},     {0x89, 0x2030, false, "\xE2\x80\xB0"},
        {0x8A, 0x0160, false, "\xC5\xA0"},     {0x8B, 0x2039, false, "\xE2\x80\xB9"},
        {0x8C, 0x0152, false, "\xC5\x92"},     {0x8D, 0x008D, true, "\xC2\x8D"},
        {0x8E, 0x017D, false, "\xC5\xBD"},     {0x8F, 0x008F, true, "\xC2\x8F"},
        {0x90, 0x0090, true, "\xC2\x90"},      {0x91, 0x2018, false, "\xE2\x80\x98"},
        {0x92, 0x2019, false, "\xE2\x80\x99"}, {0x93, 0x201C, false, "\xE2\x80\x9C"},
        {0x94, 0x201D, false, "\xE2\x80\x9D"}, {0x95, 0x2022, false, "\xE2\x80\xA2"},
        {0x96, 0x2013, false, "\xE2\x80\x93"}, {0x97, 0x2014, false, "\xE2\x80\x94"},
        {0x98, 0x02DC, false, "\xCB\x9C"},     {0x99, 0x2122, false, "\xE2\x84\xA2"},
        {0x9A, 0x0161, false, "\xC5\xA1"},     {0x9B, 0x203A, false, "\xE2\x80\xBA"},
        {0x9C, 0x0153, false, "\xC5\x93"},     {0x9D, 0x009D, true, "\xC2\x9D"},
        {0x9E, 0x017E, false, "\xC5\xBE"},     {0x9F, 0x0178, false, "\xC5\xB8"},
    };
    ASSERT_EQ(std::size(rows), 32u);
    using text::UndefinedByte;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.byte);
        const std::string byte = One(row.byte);
        EXPECT_EQ(text::IsUndefinedCp1252(static_cast<unsigned char>(row.byte)), row.undefined);
        EXPECT_EQ(text::Cp1252CodePoint(static_cast<unsigned char>(row.byte)), row.code);
        EXPECT_EQ(text::Cp1252Byte(row.code), byte[0]);

        // The terminal's form shows the undefined ones as U+FFFD, the file's
        // form keeps them as C1 controls, the document's leaves them out.
        EXPECT_EQ(text::Cp1252ToUtf8(byte), row.undefined ? Replacement8 : row.utf8);
        EXPECT_EQ(text::Cp1252ToUtf8(byte, UndefinedByte::Replacement),
                  row.undefined ? Replacement8 : row.utf8);
        EXPECT_EQ(text::Cp1252ToUtf8(byte, UndefinedByte::C1Control), row.utf8);
        EXPECT_EQ(text::Cp1252ToUtf8(byte, UndefinedByte::Dropped), row.undefined ? "" : row.utf8);
        EXPECT_EQ(text::Cp1252ToCodePoints(byte, UndefinedByte::Replacement),
                  std::u32string(1, row.undefined ? U'\xFFFD' : row.code));
        EXPECT_EQ(text::Cp1252ToCodePoints(byte, UndefinedByte::C1Control), std::u32string(1, row.code));
        EXPECT_EQ(text::Cp1252ToCodePoints(byte, UndefinedByte::Dropped),
                  row.undefined ? std::u32string() : std::u32string(1, row.code));
        EXPECT_EQ(text::Cp1252ToUtf16(byte, UndefinedByte::Replacement),
                  std::u16string(1, row.undefined ? u'\xFFFD' : static_cast<char16_t>(row.code)));
        EXPECT_EQ(text::Cp1252ToUtf16(byte, UndefinedByte::C1Control),
                  std::u16string(1, static_cast<char16_t>(row.code)));
        EXPECT_EQ(text::Cp1252ToUtf16(byte, UndefinedByte::Dropped),
                  row.undefined ? std::u16string() : std::u16string(1, static_cast<char16_t>(row.code)));

        // Back from UTF-8: the file's form gives every byte; the terminal's
        // U+FFFD has no byte.
        EXPECT_EQ(text::Utf8ToCp1252(row.utf8), byte);
        EXPECT_EQ(text::Utf8ToCp1252(text::Cp1252ToUtf8(byte)), row.undefined ? "?" : byte);
        EXPECT_EQ(text::Utf16ToCp1252(text::Cp1252ToUtf16(byte, UndefinedByte::C1Control)), byte);
    }
}

TEST(Cp1252, AsciiAndTheLatin1HalfStandForThemselves) {
    for (int byte = 0; byte < 256; ++byte) {
        if (byte >= 0x80 && byte < 0xA0) continue;
        SCOPED_TRACE(byte);
        const auto u = static_cast<unsigned char>(byte);
        EXPECT_FALSE(text::IsUndefinedCp1252(u));
        EXPECT_EQ(text::Cp1252CodePoint(u), static_cast<char32_t>(byte));
        EXPECT_EQ(text::Cp1252Byte(static_cast<char32_t>(byte)), static_cast<char>(byte));
        EXPECT_EQ(text::Utf8ToCp1252(text::Cp1252ToUtf8(One(byte))), One(byte));
    }
    struct Row {
        const char* name;
        std::string cp1252;
        std::string utf8;
    };
    const Row rows[] = {
        {"Danish letters", "B\xF8rn \xC6\xD8\xC5 \xE6\xE5",
         "B\xC3\xB8rn \xC3\x86\xC3\x98\xC3\x85 \xC3\xA6\xC3\xA5"},
        {"no-break space and y diaeresis", "\xA0\xFF", "\xC2\xA0\xC3\xBF"},
        {"a zero byte is a character", std::string("a\0b", 3), std::string("a\0b", 3)},
        {"mixed with the high range", "\x93Ja\x94 \x80 5", "\xE2\x80\x9CJa\xE2\x80\x9D \xE2\x82\xAC 5"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(text::Cp1252ToUtf8(row.cp1252), row.utf8);
        EXPECT_EQ(text::Utf8ToCp1252(row.utf8), row.cp1252);
        EXPECT_EQ(text::Utf16ToCp1252(text::Utf8ToUtf16(row.utf8)), row.cp1252);
    }
}

TEST(Cp1252Byte, CharactersTheCodePageLacksAreQuestionMarks) {
    struct Row {
        char32_t code;
        char byte;
    };
    const Row rows[] = {
        {0x0080, '?'},     // a C1 control whose byte is the euro sign's
        {0x009F, '?'},     // and Y diaeresis's
        {0x0081, '\x81'},  // the C1 control of an undefined byte has it
        {0x0100, '?'},    {0x0141, '?'},   {0x2028, '?'},    {0xFFFD, '?'},    {0x1F4FA, '?'},
        {0x10FFFF, '?'},  {0x110000, '?'}, {0x20AC, '\x80'}, {0x0178, '\x9F'}, {0x2122, '\x99'},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(static_cast<unsigned long>(row.code));
        EXPECT_EQ(text::Cp1252Byte(row.code), row.byte);
    }
}

// ------------------------------------------------------------------- UTF-8

// Bad UTF-8 as both decoders take it: one "?" a byte into Windows-1252, one
// U+FFFD a sequence into UTF-16 (as Windows' converter reads it).
TEST(BadUtf8, EachByteIntoWindows1252AndWholeSequencesIntoUtf16) {
    struct Row {
        const char* name;
        std::string utf8;
        std::string cp1252;
        std::u16string utf16;
    };
    const Row rows[] = {
        {"two-byte form cut off before ASCII",
         "\xC3"
         "A",
         "?A",
         u"\xFFFD"
         "A"},
        {"three-byte form cut off",
         "\xE2\x82"
         "A",
         "??A",
         u"\xFFFD"
         "A"},
        {"four-byte form cut off",
         "\xF0\x9F\x93"
         "A",
         "???A",
         u"\xFFFD"
         "A"},
        {"cut off by the end of the text", "ab\xE2\x82", "ab??", u"ab\xFFFD"},
        {"a lead byte alone at the end", "\xC3", "?", u"\xFFFD"},
        {"the text ends within the form's length: what follows stays",
         "\xF0"
         "AB",
         "?AB",
         u"\xFFFD"
         "AB"},
        {"a lead byte cut off by another", "\xC2\xC2\xA9", "?\xA9", u"\xFFFD\x00A9"},
        {"overlong two-byte slash", "\xC0\xAF", "??", u"\xFFFD\xFFFD"},
        {"overlong C1",
         "\xC1\x81"
         "A",
         "??A",
         u"\xFFFD\xFFFD"
         "A"},
        {"overlong three-byte form", "\xE0\x80\xAF", "???", u"\xFFFD\xFFFD"},
        {"overlong four-byte form", "\xF0\x80\x80\xAF", "????", u"\xFFFD\xFFFD\xFFFD"},
        {"overlong, cut off at the end", "\xE0\x80", "??", u"\xFFFD"},
        {"high surrogate",
         "\xED\xA0\x80"
         "A",
         "???A",
         u"\xFFFD\xFFFD"
         "A"},
        {"low surrogate", "\xED\xBF\xBF", "???", u"\xFFFD\xFFFD"},
        {"past U+10FFFF",
         "\xF4\x90\x80\x80"
         "A",
         "????A",
         u"\xFFFD\xFFFD\xFFFD"
         "A"},
        {"lead byte F5", "\xF5\x80\x80\x80", "????", u"\xFFFD\xFFFD\xFFFD\xFFFD"},
        {"stray continuation bytes",
         "a\x80\xBF"
         "b",
         "a??b",
         u"a\xFFFD\xFFFD"
         "b"},
        {"lead bytes of no form", "\xF8\xFF", "??", u"\xFFFD\xFFFD"},
        {"Windows-1252 taken as UTF-8", "B\xF8rn", "B?rn",
         u"B\xFFFD"
         "rn"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(text::Utf8ToCp1252(row.utf8), row.cp1252);
        EXPECT_EQ(text::Utf8ToUtf16(row.utf8), row.utf16);
    }
}

TEST(DecodeUtf8, ABadStepGivesTheByteItselfOrOneReplacementForTheSequence) {
    struct Row {
        const char* name;
        std::string utf8;
        std::size_t sequence;  // bytes the whole-sequence rule takes
    };
    const Row rows[] = {
        {"stray continuation byte",
         "\x80"
         "abc",
         1},
        {"cut off three-byte form",
         "\xE2\x82"
         "A",
         2},
        {"cut off at the end", "\xF0\x9F\x93", 3},
        {"overlong, shown by the second byte", "\xE0\x9F\xBF", 2},
        {"surrogate", "\xED\xA0\x80", 2},
        {"past U+10FFFF", "\xF4\x90\x80\x80", 2},
        {"overlong four-byte form", "\xF0\x8F\xBF\xBF", 2},
        {"no form", "\xFE\x80", 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        text::Utf8Step each = text::DecodeUtf8(row.utf8, text::BadUtf8::EachByte);
        EXPECT_FALSE(each.wellFormed);
        EXPECT_EQ(each.length, 1u);
        EXPECT_EQ(each.code, static_cast<char32_t>(static_cast<unsigned char>(row.utf8[0])));
        text::Utf8Step whole = text::DecodeUtf8(row.utf8, text::BadUtf8::WholeSequence);
        EXPECT_FALSE(whole.wellFormed);
        EXPECT_EQ(whole.length, row.sequence);
        EXPECT_EQ(whole.code, U'\xFFFD');
    }
}

TEST(Utf8, TheEdgesOfEachFormInBothDirections) {
    struct Row {
        char32_t code;
        std::string utf8;
        std::u16string utf16;
    };
    const Row rows[] = {
        {0x00, std::string(1, '\0'), std::u16string(1, u'\0')},
        {0x7F, "\x7F", u"\x7F"},
        {0x80, "\xC2\x80", u"\x0080"},
        {0x7FF, "\xDF\xBF", u"\x07FF"},
        {0x800, "\xE0\xA0\x80", u"\x0800"},
        {0xD7FF, "\xED\x9F\xBF", u"\xD7FF"},
        {0xE000, "\xEE\x80\x80", u"\xE000"},
        {0xFFFF, "\xEF\xBF\xBF", u"\xFFFF"},
        {0x10000, "\xF0\x90\x80\x80", {0xD800, 0xDC00}},
        {0x1F4FA, "\xF0\x9F\x93\xBA", {0xD83D, 0xDCFA}},
        {0x10FFFF, "\xF4\x8F\xBF\xBF", {0xDBFF, 0xDFFF}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(static_cast<unsigned long>(row.code));
        std::string utf8;
        text::AppendUtf8(utf8, row.code);
        EXPECT_EQ(utf8, row.utf8);
        std::u16string utf16;
        text::AppendUtf16(utf16, row.code);
        EXPECT_EQ(utf16, row.utf16);
        for (text::BadUtf8 rule : {text::BadUtf8::EachByte, text::BadUtf8::WholeSequence}) {
            text::Utf8Step step = text::DecodeUtf8(row.utf8, rule);
            EXPECT_TRUE(step.wellFormed);
            EXPECT_EQ(step.code, row.code);
            EXPECT_EQ(step.length, row.utf8.size());
        }
        EXPECT_EQ(text::Utf8ToUtf16(row.utf8), row.utf16);
    }
}

TEST(Utf8, EveryCharacterReadsBackAndNoSurrogateIsTaken) {
    for (char32_t code = 0; code <= 0x10FFFF; ++code) {
        std::string utf8;
        text::AppendUtf8(utf8, code);
        text::Utf8Step step = text::DecodeUtf8(utf8, text::BadUtf8::WholeSequence);
        const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
        if (step.wellFormed == surrogate ||
            (!surrogate && (step.code != code || step.length != utf8.size()))) {
            ADD_FAILURE() << "U+" << std::hex << static_cast<unsigned long>(code);
            return;
        }
    }
}

// ------------------------------------------------------------------ UTF-16

TEST(Utf16ToCp1252, PairsAreOneCharacterAndLoneSurrogatesAQuestionMark) {
    struct Row {
        const char* name;
        std::u16string utf16;
        std::string cp1252;
    };
    const Row rows[] = {
        {"empty", u"", ""},
        {"Danish text", u"Rejsen til \x00C6r\x00F8", "Rejsen til \xC6r\xF8"},
        {"the high range by its own table", u"\x20AC \x2013 \x0160 \x0178", "\x80 \x96 \x8A \x9F"},
        {"C1 control of an undefined byte", u"\x0081\x009D", "\x81\x9D"},
        {"C1 control without a byte", u"\x0080", "?"},
        {"letters outside the code page",
         u"\x0141\x00F3"
         "d\x017A",
         "?\xF3"
         "d?"},
        {"a pair outside the BMP is one character", {u'a', 0xD83D, 0xDCFA, u'b'}, "a?b"},
        {"high surrogate at the end", {u'a', 0xD800}, "a?"},
        {"high surrogate before a letter", {0xD800, u'b'}, "?b"},
        {"low surrogate alone", {u'a', 0xDC00, u'b'}, "a?b"},
        {"the pair the wrong way round", {0xDC00, 0xD800}, "??"},
        {"a zero unit is kept", std::u16string(u"a\0b", 3), std::string("a\0b", 3)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(text::Utf16ToCp1252(row.utf16), row.cp1252);
    }
}

TEST(Utf16ToCodePoints, PairsAreOneCharacterAndLoneSurrogatesAReplacement) {
    struct Row {
        const char* name;
        std::u16string utf16;
        std::u32string codes;
    };
    const Row rows[] = {
        {"empty", u"", U""},
        {"the first plane as it is", u"\x0141\x00F3 \xFFFD", U"\x0141\x00F3 \xFFFD"},
        {"a pair is one character", {u'a', 0xD83D, 0xDCFA, u'b'}, U"a\U0001F4FAb"},
        {"the last pair", {0xDBFF, 0xDFFF}, U"\U0010FFFF"},
        {"high surrogate at the end", {u'a', 0xD800}, U"a\xFFFD"},
        {"low surrogate alone", {u'a', 0xDC00, u'b'}, {U'a', 0xFFFD, U'b'}},
        {"the pair the wrong way round", {0xDC00, 0xD800}, U"\xFFFD\xFFFD"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(text::Utf16ToCodePoints(row.utf16), row.codes);
    }
}

TEST(Cp1252ToUtf16, TheUndefinedBytesAsEachReaderWantsThem) {
    const std::string cp1252 = "B\xF8rn \x80\x81\x9D";
    EXPECT_EQ(text::Cp1252ToUtf16(cp1252, text::UndefinedByte::Replacement), u"B\x00F8rn \x20AC\xFFFD\xFFFD");
    EXPECT_EQ(text::Cp1252ToUtf16(cp1252, text::UndefinedByte::C1Control), u"B\x00F8rn \x20AC\x0081\x009D");
    EXPECT_EQ(text::Cp1252ToUtf16(cp1252, text::UndefinedByte::Dropped), u"B\x00F8rn \x20AC");
    EXPECT_EQ(text::Cp1252ToUtf16("", text::UndefinedByte::Replacement), u"");
}

}  // namespace
