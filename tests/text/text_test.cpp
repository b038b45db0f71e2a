#include "text/text.h"

#include <gtest/gtest.h>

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
    EXPECT_EQ(text::FindLast("<div>a<div>b", "<div>"), 7);
    EXPECT_EQ(text::FindLast("abc", "<div>"), 0);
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

TEST(FormatDecimal, WholeNumbersWithoutFraction) {
    EXPECT_EQ(text::FormatDecimal(25), "25");
    EXPECT_EQ(text::FormatDecimal(-3), "-3");
    EXPECT_EQ(text::FormatDecimal(-0.0), "0");
    EXPECT_EQ(text::FormatDecimal(7.5), "7.5");
    EXPECT_EQ(text::FormatDecimal(2024), "2024");
}

TEST(Cp1252ToUtf8, DanishLettersAndTheHighControlRange) {
    EXPECT_EQ(text::Cp1252ToUtf8("B\xF8rn \xC6\xD8\xC5"), "B\xC3\xB8rn \xC3\x86\xC3\x98\xC3\x85");
    EXPECT_EQ(text::Cp1252ToUtf8("\x80"), "\xE2\x82\xAC");
}

}  // namespace
