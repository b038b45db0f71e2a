// The settings file's text in memory: what each line is, what a value
// reads as, and what a write changes.
#include "platform/posix/settings_file.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::posix::ParseSettingsText;
using platform::posix::ReadSettingsValue;
using platform::posix::SettingsLine;
using platform::posix::WithSettingsValue;

TEST(SettingsText, EachLineIsOneKind) {
    struct Row {
        const char* line;
        SettingsLine::Kind kind;
    };
    const Row rows[] = {
        {"", SettingsLine::Blank},
        {" \t ", SettingsLine::Blank},
        {"; note", SettingsLine::Comment},
        {"  # note", SettingsLine::Comment},
        {"[Sendora]", SettingsLine::Section},
        {" [ a b ] ", SettingsLine::Section},
        {"[ ]", SettingsLine::Unparseable},
        {"Log=1", SettingsLine::Value},
        {" a b = c ", SettingsLine::Value},
        {"=1", SettingsLine::Unparseable},
        {"Log", SettingsLine::Unparseable},
        {"[x]=1", SettingsLine::Value},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        auto file = ParseSettingsText(std::string(row.line) + "\n");
        ASSERT_EQ(file.lines.size(), 1u);
        EXPECT_EQ(file.lines[0].kind, row.kind);
    }
}

// A write of the value that a line already reads as keeps the file as the
// user wrote it, quotes and blanks and all; another value changes only the
// value after the "=".
TEST(SettingsText, WritingTheValueALineReadsAsKeepsTheLine) {
    struct Row {
        const char* name;
        std::string file;
        const char* valueName;
        std::string value;  // Windows-1252
        std::string after;
    };
    const Row rows[] = {
        {"quotes", "[Sendora]\nFilm = \"1\"\n", "Film", "1", "[Sendora]\nFilm = \"1\"\n"},
        {"blanks after the value", "[Sendora]\nLog=2   \n", "Log", "2", "[Sendora]\nLog=2   \n"},
        {"quotes around blanks", "[Sendora]\nX=\" a \"\n", "X", " a ", "[Sendora]\nX=\" a \"\n"},
        {"a character the code page lacks reads as ?", "[Sendora]\nX=\xC5\x81\xC3\xB3\n", "X", "?\xF3",
         "[Sendora]\nX=\xC5\x81\xC3\xB3\n"},
        {"CR LF", "[Sendora]\r\nLog=\"0\"\r\n", "Log", "0", "[Sendora]\r\nLog=\"0\"\r\n"},
        {"another value changes the value alone", "[Sendora]\nFilm = \"1\"  \n", "Film", "0",
         "[Sendora]\nFilm = 0\n"},
        {"another value keeps the name's spelling", "[sendora]\nfILM=1\n", "Film", "ja",
         "[sendora]\nfILM=ja\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto file = ParseSettingsText(row.file);
        std::string after = WithSettingsValue(file, "Sendora", row.valueName, row.value);
        EXPECT_EQ(after, row.after);
        EXPECT_EQ(ReadSettingsValue(ParseSettingsText(after), "Sendora", row.valueName), row.value);
    }
}

// A CR alone at the very end of the file ends its last line as CR LF would:
// it is no part of the value, and a line written after it completes it.
TEST(SettingsText, ACrAloneAtTheEndEndsTheLastLine) {
    struct Row {
        const char* name;
        std::string file;
        const char* sectionOfA;
        std::string after;  // with Log=1 written in [Sendora]
    };
    const Row rows[] = {
        {"value after it in its section", "[Sendora]\nA=1\r", "Sendora", "[Sendora]\nA=1\r\nLog=1\n"},
        {"new section after it", "[Other]\nA=1\r", "Other", "[Other]\nA=1\r\n\n[Sendora]\nLog=1\n"},
        {"in a file of CR LF lines", "[Sendora]\r\nA=1\r", "Sendora", "[Sendora]\r\nA=1\r\nLog=1\r\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto file = ParseSettingsText(row.file);
        EXPECT_EQ(ReadSettingsValue(file, row.sectionOfA, "A"), "1");
        std::string after = WithSettingsValue(file, "Sendora", "Log", "1");
        EXPECT_EQ(after, row.after);
        auto reread = ParseSettingsText(after);
        EXPECT_EQ(ReadSettingsValue(reread, row.sectionOfA, "A"), "1");
        EXPECT_EQ(ReadSettingsValue(reread, "Sendora", "Log"), "1");
    }
}

// Every byte of Windows-1252 that a line can hold, the five the code page
// leaves undefined included, reads back as written in a value, a name and
// a section.
TEST(SettingsText, EveryByteReadsBackAsWritten) {
    for (int byte = 1; byte < 256; ++byte) {
        if (byte == '\r' || byte == '\n') continue;
        SCOPED_TRACE(byte);
        const std::string piece(1, static_cast<char>(byte));
        const std::string value = "a" + piece + "z", name = "N" + piece + "m", section = "S" + piece + "t";
        ASSERT_TRUE(platform::posix::RepresentableName(name) || byte == '=');
        auto file = ParseSettingsText("[Sendora]\nLog=1\n");
        std::string written = WithSettingsValue(file, "Sendora", "Value", value);
        EXPECT_EQ(ReadSettingsValue(ParseSettingsText(written), "Sendora", "Value"), value);
        if (byte == '=') continue;
        written = WithSettingsValue(ParseSettingsText(written), section, name, value);
        auto reread = ParseSettingsText(written);
        EXPECT_EQ(reread.firstUnparseable, 0);
        EXPECT_EQ(ReadSettingsValue(reread, section, name), value);
        EXPECT_EQ(ReadSettingsValue(reread, "Sendora", "Log"), "1");
    }
}

}  // namespace
