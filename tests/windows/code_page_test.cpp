// WideToCodePage over the real (Wine's) converter: Windows-1252 keeps its
// "?" for what it lacks and gets no look-alikes, and the code pages that
// refuse WC_NO_BEST_FIT_CHARS, which used to turn every page into the empty
// text, get it whole. CodePageToWide reads as Windows reads, and the
// codec's UTF-8 reads bad bytes as Windows' converter does.
#include "platform/win32/code_page.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "text/codec.h"

namespace {

// Polish, Greek, Cyrillic, Japanese, Danish and Romanian letters.
const std::wstring Mixed = L"Łódź αβγ да 日本 æøå ÆØÅ Gră";

std::string Convert(const std::wstring& wide, unsigned codePage) {
    return platform::win32::WideToCodePage(wide.data(), wide.size(), codePage);
}

// The conversion as it was before: WC_NO_BEST_FIT_CHARS whatever the code
// page. Empty when Windows refuses it.
std::string OldConversion(const std::wstring& wide, unsigned codePage) {
    int length = WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide.data(),
                                     static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    if (length <= 0) return {};
    std::string text(static_cast<size_t>(length), '\0');
    length = WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()),
                                 text.data(), length, nullptr, nullptr);
    text.resize(length > 0 ? static_cast<size_t>(length) : 0);
    return text;
}

std::wstring Back(const std::string& bytes, unsigned codePage) {
    int length = MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(length > 0 ? length : 0), L'\0');
    if (length > 0)
        MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(), length);
    return wide;
}

TEST(WideToCodePage, Windows1252GivesQuestionMarksForWhatItLacksAndNoLookAlikes) {
    // The Wine session runs with the locale that makes 1252 the ANSI code
    // page, as on the Danish systems the library serves.
    ASSERT_EQ(GetACP(), 1252u);
    struct Row {
        const char* name;
        std::wstring wide;
        std::string bytes;
    };
    const Row rows[] = {
        {"letters of many scripts: L with stroke, z acute, a breve are ?, not L, z, a", Mixed,
         "?\xF3"
         "d? ??? ?? ?? \xE6\xF8\xE5 \xC6\xD8\xC5 Gr?"},
        {"Danish page text", L"Rejsen til Ærø & Fanø", "Rejsen til \xC6r\xF8 & Fan\xF8"},
        {"1252's own letters above 0x7F", L"€ Œ “Café” – ½",
         "\x80 \x8C \x93"
         "Caf\xE9\x94 \x96 \xBD"},
        {"a character outside the BMP: one ? per UTF-16 unit", L"TV \U0001F4FA", "TV ??"},
        {"markup stays as it is", L"<td onclick=\"x\">A&amp;B</td>", "<td onclick=\"x\">A&amp;B</td>"},
        {"an embedded zero is kept", std::wstring(L"a\0b", 3), std::string("a\0b", 3)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Convert(row.wide, 1252), row.bytes);
        EXPECT_EQ(Convert(row.wide, CP_ACP), row.bytes);
        // Just as the conversion was before.
        EXPECT_EQ(OldConversion(row.wide, 1252), row.bytes);
    }
    EXPECT_EQ(Convert(L"", 1252), "");
    EXPECT_EQ(platform::win32::WideToCodePage(nullptr, 0, CP_ACP), "");
}

TEST(WideToCodePage, CodePagesThatRefuseTheNoBestFitFlagGetTheWholeText) {
    struct Row {
        const char* name;
        unsigned codePage;
        std::wstring wide;
        std::string bytes;  // the exact result
    };
    const Row rows[] = {
        // UTF-7 refuses the flag with ERROR_INVALID_FLAGS on Windows and in
        // Wine alike, as UTF-8 does on Windows.
        {"UTF-7", 65000, L"Łódź æøå", "+AUEA8w-d+AXo- +AOYA+ADl-"},
        {"Symbol, its own range", 42, L"\xF041\xF062\xF0E6", "Ab\xE6"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SetLastError(0);
        EXPECT_EQ(OldConversion(row.wide, row.codePage), "");
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FLAGS));
        std::string bytes = Convert(row.wide, row.codePage);
        EXPECT_EQ(bytes, row.bytes);
        EXPECT_TRUE(Back(bytes, row.codePage) == row.wide);
    }
}

TEST(WideToCodePage, Utf8GetsEveryCharacter) {
    // What Windows 10 and later use as the ANSI code page with "Use Unicode
    // UTF-8 for worldwide language support" on; there Windows refuses
    // WC_NO_BEST_FIT_CHARS (Wine takes it).
    const std::string utf8 =
        "\xC5\x81\xC3\xB3"
        "d\xC5\xBA \xCE\xB1\xCE\xB2\xCE\xB3 \xD0\xB4\xD0\xB0 \xE6\x97\xA5\xE6\x9C\xAC "
        "\xC3\xA6\xC3\xB8\xC3\xA5 \xC3\x86\xC3\x98\xC3\x85 Gr\xC4\x83";
    EXPECT_EQ(Convert(Mixed, CP_UTF8), utf8);
    EXPECT_EQ(Convert(L"TV \U0001F4FA", CP_UTF8), "TV \xF0\x9F\x93\xBA");
    EXPECT_TRUE(Back(Convert(Mixed, CP_UTF8), CP_UTF8) == Mixed);
}

TEST(WideToCodePage, Gb18030AndIso2022JapaneseNeverGiveTheEmptyText) {
    struct Row {
        const char* name;
        unsigned codePage;
        std::wstring has;  // characters of Mixed the code page has, in order
    };
    const Row rows[] = {
        {"GB18030: every character", 54936, Mixed},
        {"ISO-2022-JP: ASCII, Greek, Cyrillic and kanji", 50220, L"αβγ да 日本 Gr"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Refused: on Windows for the flag, by Wine 8 because it has
        // neither code page.
        EXPECT_EQ(OldConversion(Mixed, row.codePage), "");
        std::string bytes = Convert(Mixed, row.codePage);
        ASSERT_FALSE(bytes.empty());
        if (IsValidCodePage(row.codePage)) {
            std::wstring back = Back(bytes, row.codePage);
            size_t at = 0;
            for (wchar_t c : row.has) {
                at = back.find(c, at);
                ASSERT_NE(at, std::wstring::npos) << "U+" << std::hex << static_cast<unsigned>(c);
            }
        } else {
            // Without the code page the ASCII characters (the page's markup)
            // arrive, each other UTF-16 unit as "?".
            EXPECT_EQ(bytes, "??d? ??? ?? ?? ??? ??? Gr?");
        }
    }
}

TEST(WideToCodePage, ACodePageThatRefusesTheTextOutrightKeepsItsAscii) {
    // Symbol takes only its own range (and the controls); anything else
    // makes the conversion itself fail, whatever the flags.
    const std::wstring wide = L"<b>A\xF041 æ</b>";
    EXPECT_EQ(OldConversion(wide, 42), "");
    EXPECT_EQ(Convert(wide, 42), "<b>A? ?</b>");
}

// ------------------------------------------------------ CodePageToWide

std::wstring ToWide(const std::string& bytes, unsigned codePage) {
    return platform::win32::CodePageToWide(bytes.data(), bytes.size(), codePage);
}

std::wstring Wide(const std::u16string& utf16) { return std::wstring(utf16.begin(), utf16.end()); }

TEST(CodePageToWide, Windows1252ReadsEveryByteAsTheCodecsTable) {
    ASSERT_EQ(GetACP(), 1252u);
    std::string all;
    for (int byte = 1; byte < 256; ++byte) {
        SCOPED_TRACE(byte);
        const std::string one(1, static_cast<char>(byte));
        all += one;
        // The five undefined bytes included: Windows reads them as the C1
        // controls of the same number, and writes those back as the bytes.
        const std::wstring expected(
            1, static_cast<wchar_t>(text::Cp1252CodePoint(static_cast<unsigned char>(byte))));
        EXPECT_TRUE(ToWide(one, 1252) == expected);
        EXPECT_TRUE(ToWide(one, CP_ACP) == expected);
        EXPECT_EQ(Convert(expected, 1252), one);
    }
    EXPECT_TRUE(ToWide(all, 1252) == Wide(text::Cp1252ToUtf16(all, text::UndefinedByte::C1Control)));

    struct Row {
        const char* name;
        std::string bytes;
        std::wstring wide;
    };
    const Row rows[] = {
        {"Danish text", "Rejsen til \xC6r\xF8 & Fan\xF8", L"Rejsen til Ærø & Fanø"},
        {"an embedded zero is kept", std::string("a\0b", 3), std::wstring(L"a\0b", 3)},
        {"empty", "", L""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(ToWide(row.bytes, 1252) == row.wide);
        EXPECT_TRUE(ToWide(row.bytes, CP_ACP) == row.wide);
    }
    EXPECT_TRUE(platform::win32::CodePageToWide(nullptr, 0, CP_ACP).empty());
}

TEST(CodePageToWide, ACodePageWindowsLacksKeepsTheAsciiAndMarksTheRest) {
    constexpr unsigned Missing = 59999;
    ASSERT_FALSE(IsValidCodePage(Missing));
    EXPECT_TRUE(ToWide("<b>A\xE6\x80</b>", Missing) == L"<b>A\xFFFD\xFFFD</b>");
}

// The console reads and writes UTF-8 through the codec: it must take bad
// bytes as Windows' own converter took them before.
TEST(Utf8ToUtf16, BadBytesAsWindowsConverterReadsThem) {
    const std::string rows[] = {
        "\xC3"
        "A",
        "\xE2\x82"
        "A",
        "\xF0\x9F\x93"
        "A",
        "ab\xE2\x82",
        "\xC3",
        "\xC2\xC2\xA9",
        "\xC0\xAF",
        "\xC1\x81"
        "A",
        "\xE0\x80\xAF",
        "\xF0\x80\x80\xAF",
        "\xE0\x80",
        "\xED\xA0\x80"
        "A",
        "\xED\xBF\xBF",
        "\xF4\x90\x80\x80"
        "A",
        "\xF5\x80\x80\x80",
        "a\x80\xBF"
        "b",
        "\xF8\xFF",
        "B\xF8rn",
        "\xF4\x8F\xBF"
        "A",
        "\xE0\xA0"
        "A",
        "\xF0\x9F\x93\xBA",
        "\xEF\xBF\xBF",
        "\xF4\x8F\xBF\xBF",
        "\xC3\xB8\xE2\x82\xAC",
    };
    for (const std::string& row : rows) {
        SCOPED_TRACE(testing::PrintToString(row));
        EXPECT_TRUE(Wide(text::Utf8ToUtf16(row)) == Back(row, CP_UTF8));
    }
    // Where a form's length runs past the end of the text, Wine's converter
    // takes all that follows its lead byte as the one bad sequence; the
    // codec reads the bytes after it anew, as within the text.
    EXPECT_TRUE(Wide(text::Utf8ToUtf16("\xF0"
                                       "AB")) ==
                L"\xFFFD"
                L"AB");
}

}  // namespace
