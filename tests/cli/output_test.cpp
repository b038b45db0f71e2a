#include "cli/output.h"

#include <gtest/gtest.h>

#include "platform/fake/fakes.h"

namespace {

TEST(JsonString, EscapesQuotesBackslashesAndControlCharacters) {
    struct Row {
        const char* name;
        std::string utf8;
        std::string json;
    };
    const Row rows[] = {
        {"plain", "19:30 Nyhederne", "\"19:30 Nyhederne\""},
        {"empty", "", "\"\""},
        {"quotes and backslash", "Quizzen \"Hvem\" C:\\x", "\"Quizzen \\\"Hvem\\\" C:\\\\x\""},
        {"line ends and tab", "a\nb\r\tc", "\"a\\nb\\r\\tc\""},
        {"backspace and form feed", "\b\f", "\"\\b\\f\""},
        {"other control bytes", std::string("\x01\x1F\0", 3), "\"\\u0001\\u001f\\u0000\""},
        {"DEL and slash stay", "\x7F/", "\"\x7F/\""},
        {"UTF-8 stays", "\xC3\x86r\xC3\xB8 \xE2\x82\xAC", "\"\xC3\x86r\xC3\xB8 \xE2\x82\xAC\""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(cli::JsonString(row.utf8), row.json);
    }
}

TEST(PathAsUtf8, KeepsUtf8AndReadsOtherBytesAsWindows1252) {
    struct Row {
        const char* name;
        std::string path;
        std::string utf8;
    };
    const Row rows[] = {
        {"ASCII", "/home/bo/.cache/sendora/TV2.txt", "/home/bo/.cache/sendora/TV2.txt"},
        {"a UTF-8 folder", "/home/s\xC3\xB8ren/x", "/home/s\xC3\xB8ren/x"},
        {"a Windows-1252 name", "/c/TV2\xD8ST.txt", "/c/TV2\xC3\x98ST.txt"},
        {"both", "/home/s\xC3\xB8ren/TV2\xD8ST.txt", "/home/s\xC3\xB8ren/TV2\xC3\x98ST.txt"},
        {"a Windows path",
         "C:\\Programmer\\\xC6"
         "ble\\",
         "C:\\Programmer\\\xC3\x86"
         "ble\\"},
        {"a cut-off sequence at the end", "x\xC3", "x\xC3\x83"},
        {"an overlong form", "\xC0\xAF", "\xC3\x80\xC2\xAF"},
        {"a surrogate", "\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},
        {"four bytes", "\xF0\x9F\x93\xBA", "\xF0\x9F\x93\xBA"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(cli::PathAsUtf8(row.path), row.utf8);
    }
}

TEST(Print, WritesUtf8WithALineEndAndNoTerminalControls) {
    fake::Reset();
    cli::PrintLine("Børn");
    cli::PrintError("ingen kanal \"Æ\"");
    EXPECT_EQ(fake::StandardOutput(), "B\xC3\xB8rn\n");
    EXPECT_EQ(fake::StandardError(), "sendora: ingen kanal \"\xC3\x86\"\n");
    // A title from the site that would clear the screen and set the window title.
    cli::PrintLine("20:00 \x1B[2J\x1B]0;x\x07Nyt\tog\nmere\r\x7F\x80");
    EXPECT_EQ(fake::StandardOutput(), "B\xC3\xB8rn\n20:00 ?[2J?]0;x?Nyt\tog\nmere??\xE2\x82\xAC\n");
    EXPECT_EQ(cli::WithLineFeeds("a\r\nb\r\n\rc"), "a\nb\n\rc");
}

}  // namespace
