#include "text/text.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

TEST(Find, PositionsAreOneBasedAndZeroMeansNone) {
    struct Row { const char* name; const char* s; const char* what; long from; long expected; };
    const Row rows[] = {
        {"first", "abcabc", "b", 1, 2},
        {"from the match itself", "abcabc", "b", 2, 2},
        {"after the first", "abcabc", "b", 3, 5},
        {"none after", "abcabc", "b", 6, 0},
        {"from zero finds nothing", "abcabc", "a", 0, 0},
        {"negative finds nothing", "abcabc", "a", -4, 0},
        {"beyond the end", "abc", "a", 9, 0},
        {"absent", "abc", "x", 1, 0},
        {"letter case counts", "Abc", "a", 1, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(text::Find(row.s, row.what, row.from), row.expected);
    }
}

TEST(Cut, NegativeLengthTakesTheRestAndStartBeyondEndIsEmpty) {
    EXPECT_EQ(text::Cut("Fredag d.", 1, 6), "Fredag");
    EXPECT_EQ(text::Cut("Fredag d.", 3, -1), "edag d.");
    EXPECT_EQ(text::Cut("Fredag d.", 3, -7), "edag d.");
    EXPECT_EQ(text::Cut("Fredag", 7, 3), "");
    EXPECT_EQ(text::Cut("Fredag", 5, 10), "ag");
    EXPECT_EQ(text::Cut("Fredag", 2, 0), "");
}

TEST(ReplaceEvery, LeftToRightWithoutOverlapOrRescan) {
    EXPECT_EQ(text::ReplaceEvery("######", "####", "##N/A##"), "##N/A####");
    EXPECT_EQ(text::ReplaceEvery("aaa", "a", "aa"), "aaaaaa");
    EXPECT_EQ(text::ReplaceEvery("%start %start", "%start", "%slut"), "%slut %slut");
    EXPECT_EQ(text::ReplaceEvery("abc", "", "x"), "abc");
}

TEST(Compare, ByteOrderWithShorterPrefixFirst) {
    EXPECT_LT(text::Compare("", "00:00"), 0);
    EXPECT_LT(text::Compare("14:05", "14:10"), 0);
    EXPECT_GT(text::Compare("24:20", "23:59"), 0);
    EXPECT_LT(text::Compare("1", "10"), 0);
    EXPECT_GT(text::Compare("2", "1"), 0);
    EXPECT_EQ(text::Compare("Lørdag", "Lørdag"), 0);
    EXPECT_GT(text::Compare("æ", "z"), 0);  // bytes compare unsigned
}

TEST(Normalise, RegistryCaseFoldsTheLatin1LettersToo) {
    EXPECT_EQ(text::RegistryCase("tv2øst æble å"), "TV2ØST ÆBLE Å");
    EXPECT_EQ(text::RegistryCase("ß÷ÿ\xB5"), "ß÷ÿ\xB5");  // no capitals in the code page's Latin-1 range
    EXPECT_EQ(text::RegistryCase("àþ"), "ÀÞ");
}

TEST(Normalise, UpperAsciiAndTrimBlanks) {
    EXPECT_EQ(text::UpperAscii("tv2øst"), "TV2øST");
    EXPECT_EQ(text::TrimBlanks("  dr1 \t "), "dr1 \t");
    EXPECT_EQ(text::TrimBlanks("   "), "");
}

TEST(ReadLeadingNumber, ReadsUpToTheFirstByteThatCannotContinue) {
    struct Row { const char* s; const char* skip; double expected; };
    const Row rows[] = {
        {"23", " ", 23}, {" 7 ", " ", 7}, {"9.", " ", 9}, {".5", " ", 0.5}, {"1.5", " ", 1.5},
        {"abc", " ", 0}, {"", " ", 0}, {"-0", " ", 0}, {"1e9", " ", 1e9}, {"1e", " ", 1},
        {"-12x", " ", -12}, {"\t\n 3", " \t\n", 3}, {"\t3", " ", 0}, {"+4", " ", 4},
        {"2147483648", " ", 2147483648.0}, {"0:", " ", 0}, {":3", " ", 0},
        // Whole numbers and times as the general conversion (strtod) reads them.
        {"0", " ", 0}, {"05", " ", 5}, {"123456789", " ", 123456789}, {"1234567890", " ", 1234567890},
        {"999999999x", " ", 999999999}, {"12:30", " ", 12}, {"00:45", " ", 0}, {"24:", " ", 24},
        {"3 ", " ", 3}, {"9.5", " ", 9.5}, {"9e2", " ", 900}, {"9E", " ", 9}, {"12e+1x", " ", 120},
        {"1.e3", " ", 1000}, {"0000000001", " ", 1}, {" 42", " \t\n", 42}, {"4 2", " ", 4}, {"7x", " ", 7},
        {"152", " ", 152}, {"1.5.3", " ", 1.5}, {"12345678.9", " ", 12345678.9}, {"1d", " ", 1},
        {"06", " \t\n", 6},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.s);
        EXPECT_EQ(text::ReadLeadingNumber(row.s, row.skip), row.expected);
    }
}

TEST(RoundHalfEven, HalvesGoToTheEvenNeighbour) {
    EXPECT_EQ(text::RoundHalfEven(12.5), 12);
    EXPECT_EQ(text::RoundHalfEven(37.5), 38);
    EXPECT_EQ(text::RoundHalfEven(1.5), 2);
    EXPECT_EQ(text::RoundHalfEven(2.5), 2);
    EXPECT_EQ(text::RoundHalfEven(-2.5), -2);
    EXPECT_EQ(text::RoundHalfEven(66.66), 67);
    EXPECT_EQ(text::RoundHalfEven(1e300), 2147483647);
    EXPECT_EQ(text::RoundHalfEven(-1e300), -2147483647 - 1);
}

TEST(FormatDecimal, WholeNumbersWithoutFractionAsPrintfPrintsThem) {
    struct Row {
        double value;
        const char* expected;
    };
    const Row rows[] = {
        {25, "25"},
        {-3, "-3"},
        {-0.0, "0"},
        {7.5, "7.5"},
        {2024, "2024"},
        {1, "1"},
        {-1, "-1"},
        {9, "9"},
        {10, "10"},
        {99, "99"},
        {100, "100"},
        {1440, "1440"},
        {-1465, "-1465"},
        {2147483648.0, "2147483648"},
        {-2147483649.0, "-2147483649"},
        {123456789012345.0, "123456789012345"},
        {-999999999999999.0, "-999999999999999"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.expected);
        EXPECT_EQ(text::FormatDecimal(row.value), row.expected);
    }
}

TEST(Cp1252ToUtf8, DanishLettersAndTheHighControlRange) {
    EXPECT_EQ(text::Cp1252ToUtf8("B\xF8rn \xC6\xD8\xC5"), "B\xC3\xB8rn \xC3\x86\xC3\x98\xC3\x85");
    EXPECT_EQ(text::Cp1252ToUtf8("\x80"), "\xE2\x82\xAC");
}

TEST(Utf8ToCp1252, CharactersTheCodePageLacksAndMalformedBytesBecomeQuestionMarks) {
    struct Row { const char* name; std::string utf8; std::string expected; };
    const Row rows[] = {
        {"plain ASCII", "TV 2 Charlie", "TV 2 Charlie"},
        {"Danish letters", "B\xC3\xB8rn \xC3\x86\xC3\x98\xC3\x85 \xC3\xA6\xC3\xA5", "B\xF8rn \xC6\xD8\xC5 \xE6\xE5"},
        {"the high range by its own table", "\xE2\x82\xAC \xE2\x80\x93 \xC5\xA0 \xC5\xB8", "\x80 \x96 \x8A \x9F"},
        {"Latin-1 edges", "\xC2\xA0\xC3\xBF", "\xA0\xFF"},
        {"letters outside the code page", "\xC5\x81\xC3\xB3" "d\xC5\xBA", "?\xF3" "d?"},
        {"outside the BMP is one character", "a\xF0\x9F\x93\xBA" "b", "a?b"},
        {"C1 control without a byte", "\xC2\x80", "?"},
        {"C1 control of an undefined byte", "\xC2\x81", "\x81"},
        {"zero byte kept", std::string("a\0b", 3), std::string("a\0b", 3)},
        {"stray continuation byte", "a\x80" "b", "a?b"},
        {"Windows-1252 bytes taken as UTF-8", "B\xF8rn", "B?rn"},
        {"cut-off sequence at the end", "ab\xE2\x82", "ab??"},
        {"cut-off sequence before ASCII", "\xC3" "A", "?A"},
        {"overlong slash", "\xC0\xAF", "??"},
        {"overlong three-byte form", "\xE0\x80\xAF", "???"},
        {"surrogate", "\xED\xA0\x80", "???"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", "????"},
        {"invalid lead bytes", "\xF8\xFF", "??"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(text::Utf8ToCp1252(row.utf8), row.expected);
    }
}

TEST(Utf8ToCp1252, EveryDefinedWindows1252ByteSurvivesTheRoundTrip) {
    for (int byte = 1; byte < 256; ++byte) {
        std::string one(1, static_cast<char>(byte));
        std::string back = text::Utf8ToCp1252(text::Cp1252ToUtf8(one));
        bool undefined = byte == 0x81 || byte == 0x8D || byte == 0x8F || byte == 0x90 || byte == 0x9D;
        SCOPED_TRACE(byte);
        EXPECT_EQ(back, undefined ? std::string("?") : one);
    }
}

}  // namespace

namespace {

TEST(FindLast, TheLastOccurrenceWhereverItStands) {
    struct Row {
        const char* s;
        const char* what;
        long expected;
    };
    const Row rows[] = {
        {"==a==b", "==", 4}, {"===", "==", 2},  {"Day = x Day = y", "Day = ", 9},
        {"ab", "abc", 0},    {"abc", "abc", 1}, {"xabc", "abc", 2},
        {"", "a", 0},        {"abc", "", 4},    {"aaa", "a", 3},
        {"<div>a<div>b", "<div>", 7}, {"abc", "<div>", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.s);
        EXPECT_EQ(text::FindLast(row.s, row.what), row.expected);
        EXPECT_EQ(text::FindLast(row.s, row.what),
                  std::string_view(row.s).rfind(row.what) == std::string_view::npos
                      ? 0
                      : static_cast<long>(std::string_view(row.s).rfind(row.what)) + 1);
    }
}

TEST(TwoDigits, ZeroPaddedAndWiderValuesAsTheyAre) {
    EXPECT_EQ(text::TwoDigits(0), "00");
    EXPECT_EQ(text::TwoDigits(7), "07");
    EXPECT_EQ(text::TwoDigits(59), "59");
    EXPECT_EQ(text::TwoDigits(99), "99");
    EXPECT_EQ(text::TwoDigits(100), "100");
    EXPECT_EQ(text::TwoDigits(-5), "-5");
    EXPECT_EQ(text::TwoDigits(2024), "2024");
}

TEST(Compare, EveryPairOfShortTextsInUnsignedByteOrder) {
    const std::string texts[] = {"",     "0", "00:00", "00:45", "05:00", "23:59", "24:20",
                                 "\xE6", "z", "ab",    "abc",   "\x80",  "\x7F"};
    for (const std::string& a : texts) {
        for (const std::string& b : texts) {
            int expected = a.compare(b);  // char_traits<char> compares unsigned bytes
            expected = expected < 0 ? -1 : (expected > 0 ? 1 : 0);
            EXPECT_EQ(text::Compare(a, b), expected) << a << " / " << b;
        }
    }
}

TEST(BlankControls, EveryC0ByteAndDelBecomeABlankAndNothingElseChanges) {
    struct Row {
        const char* name;
        std::string in;
        std::string out;
    };
    const Row rows[] = {
        {"line breaks", "a\rb\nc\r\nd", "a b c  d"},
        {"tab, escape, NUL and DEL", std::string("\t\x1B[0m\0x\x7F", 8), "  [0m x "},
        {"every C0 byte and DEL, in order",
         std::string("\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C\x0D\x0E\x0F"
                     "\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19\x1A\x1B\x1C\x1D\x1E\x1F\x7F",
                     33),
         "                                 "},
        {"the last C0 byte between letters", "a\x1F" "b\x1E" "c", "a b c"},
        {"Windows-1252 letters and C1 bytes stay", "\xC6\xD8\xC5 \x80\x81\x9F\xFF", "\xC6\xD8\xC5 \x80\x81\x9F\xFF"},
        {"blanks and printable ASCII stay", " ~!#<>", " ~!#<>"},
        {"empty", "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(text::BlankControls(row.in), row.out);
        std::string appended = "\r";
        text::AppendBlankingControls(appended, row.in);
        EXPECT_EQ(appended, "\r" + row.out);  // what was there before is left as it was
    }
}

}  // namespace
