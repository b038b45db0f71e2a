#include "guide/cache_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/paths.h"
#include "tests/guide/guide_test_support.h"

namespace {

// %XX back to the byte, to show that the escape loses nothing.
std::string Unescape(const std::string& name) {
    std::string out;
    for (size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '%' && i + 2 < name.size()) {
            out += static_cast<char>(std::stoi(name.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += name[i];
        }
    }
    return out;
}

TEST(SafeFileName, KeepsOrdinaryNamesAndEscapesWhatWouldLeaveTheFolder) {
    struct Row {
        const char* channel;
        const char* fileName;
    };
    const Row rows[] = {
        {"TV2", "TV2"},
        {"TV2ØST", "TV2ØST"},
        {"3+", "3+"},
        {"VH-1", "VH-1"},
        {"CANAL+DK", "CANAL+DK"},
        {"TV 2 NEWS", "TV 2 NEWS"},
        {"..\\x", "..%5Cx"},
        {"../x", "..%2Fx"},
        {"a:b", "a%3Ab"},
        {"C:\\Windows\\win", "C%3A%5CWindows%5Cwin"},
        {"*?\"<>|", "%2A%3F%22%3C%3E%7C"},
        {"100%", "100%25"},
        {"a\tb\x1F", "a%09b%1F"},
        {"TV2 ", "TV2%20"},
        {"TV2.", "TV2%2E"},
        {"..", ".%2E"},
        {"CON", "%43ON"},
        {"con", "%63on"},
        {"nul.x", "%6Eul.x"},
        {"Aux .txt", "%41ux .txt"},
        {"COM1", "%43OM1"},
        {"lpt9.a.b", "%6Cpt9.a.b"},
        {"PRN", "%50RN"},
        {"CONIN$", "%43ONIN$"},
        {"conout$", "%63onout$"},
        {"Conin$ .log", "%43onin$ .log"},
        {"CONOUT$.x.y", "%43ONOUT$.x.y"},
        // Superscript one, two and three in Windows-1252.
        {"COM\xB9", "%43OM\xB9"},
        {"com\xB2", "%63om\xB2"},
        {"COM\xB3.txt", "%43OM\xB3.txt"},
        {"LPT\xB9", "%4CPT\xB9"},
        {"Lpt\xB2 ", "%4Cpt\xB2%20"},
        {"lpt\xB3.1", "%6Cpt\xB3.1"},
        {"COM0", "COM0"},
        {"COM10", "COM10"},
        {"LPT1X", "LPT1X"},
        {"CONSOLE", "CONSOLE"},
        {"CONIN", "CONIN"},
        {"CONINX", "CONINX"},
        {"CONIN$X", "CONIN$X"},
        {"CONOUT", "CONOUT"},
        {"CONERR$", "CONERR$"},
        {"LPT", "LPT"},
        {"TV2", "TV2"},
        {"X.CON", "X.CON"},
        {"X.CONIN$", "X.CONIN$"},
        // Other Windows-1252 bytes after COM or LPT: one quarter, acute accent, degree.
        {"COM\xBC", "COM\xBC"},
        {"LPT\xB4", "LPT\xB4"},
        {"COM\xB0", "COM\xB0"},
        {"COM\xB9\xB9", "COM\xB9\xB9"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.channel);
        EXPECT_EQ(guide::SafeFileName(row.channel), row.fileName);
        EXPECT_EQ(Unescape(guide::SafeFileName(row.channel)), row.channel);
        EXPECT_EQ(guide::ChannelOfSafeFileName(row.fileName), std::optional<std::string>(row.channel));
    }
}

TEST(ChannelOfSafeFileName, NamesNoChannelForFileNamesSafeFileNameNeverWrites) {
    struct Row {
        const char* name;
        const char* fileName;
    };
    const Row rows[] = {
        {"a % at the end", "TV2%"},
        {"a % with one digit", "TV2%2"},
        {"lower-case hex", "a%3ab"},
        {"not hex", "%G0"},
        {"an escape of a byte that needs none", "%54V2"},
        {"a trailing blank left as it is", "TV2 "},
        {"a trailing dot left as it is", "TV2."},
        {"a device name left as it is", "CON"},
        {"a device name escaped further on", "C%4FN"},
        {"a separator left as it is", "a:b"},
        {"a control byte left as it is", "a\tb"},
        {"empty", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(guide::ChannelOfSafeFileName(row.fileName), std::nullopt);
    }
}

class GuideCacheFile : public guide_test::LoadedPlugin {};

TEST_F(GuideCacheFile, PathIsTheCacheFolderTheSafeNameAndTxt) {
    EXPECT_EQ(guide::CacheFilePath("TV2"), core::Paths().CacheFolder + "TV2.txt");
    EXPECT_EQ(guide::CacheFilePath("a:b"), core::Paths().CacheFolder + "a%3Ab.txt");
}

TEST_F(GuideCacheFile, DayFilesAreTheSafeNameTheOffsetAndTxtInDage) {
    EXPECT_EQ(guide::DayFileFolder(), core::Paths().CacheFolder + "Dage" + core::Paths().CacheFolder.back());
    EXPECT_EQ(guide::DayFileName("TV2", 2), "TV2.2.txt");
    EXPECT_EQ(guide::DayFileName("TV2ØST", 6), "TV2ØST.6.txt");
    // Names that end in a dot or a digit stay apart from the offset.
    EXPECT_EQ(guide::DayFileName("TV2.", 1), "TV2%2E.1.txt");
    EXPECT_EQ(guide::DayFileName("TV2.1", 1), "TV2.1.1.txt");
    EXPECT_EQ(guide::DayFileName("CON", 1), "%43ON.1.txt");
    EXPECT_EQ(guide::DayFileName("100%", 1), "100%25.1.txt");
}

TEST_F(GuideCacheFile, WriteCreatesTheFolderAndWritesTheTextWithOneCrLf) {
    ASSERT_FALSE(std::filesystem::exists(folder_ + "/Sendora"));
    guide::WriteGuideCacheFile("TV2", "[a]\r\n==x###\r\n[b]");
    EXPECT_EQ(ReadCacheFile("TV2.txt"), "[a]\r\n==x###\r\n[b]\r\n");
    guide::WriteGuideCacheFile("TV2", "[c]");
    EXPECT_EQ(ReadCacheFile("TV2.txt"), "[c]\r\n");
    EXPECT_TRUE(guide::GuideCacheFileExists("TV2"));
    EXPECT_FALSE(guide::GuideCacheFileExists("DR1"));
}

TEST_F(GuideCacheFile, NamesThatLookLikePathsStayInsideTheCacheFolder) {
    std::filesystem::create_directories(folder_ + "/Sendora");
    guide::WriteGuideCacheFile("TV2", "keep");
    guide::WriteGuideCacheFile("..\\TV2", "escaped");
    guide::WriteGuideCacheFile("*", "star");
    EXPECT_EQ(ReadCacheFile("TV2.txt"), "keep\r\n");
    EXPECT_EQ(ReadCacheFile("..%5CTV2.txt"), "escaped\r\n");
    EXPECT_EQ(ReadCacheFile("%2A.txt"), "star\r\n");
    EXPECT_FALSE(std::filesystem::exists(folder_ + "/TV2.txt"));
}

TEST_F(GuideCacheFile, AFailedWriteKeepsTheOldFile) {
    guide::WriteGuideCacheFile("TV2", "old");
    fake::FailFileWrite(1);
    guide::WriteGuideCacheFile("TV2", "new");
    EXPECT_EQ(ReadCacheFile("TV2.txt"), "old\r\n");
    std::string loaded;
    ASSERT_TRUE(guide::ReadGuideCacheFile("TV2", loaded));
    EXPECT_EQ(loaded, "old\r\n");
}

TEST(SplitIntoLines, EveryLineEndsWithCrLf) {
    struct Row {
        const char* name;
        std::string contents;
        std::string lines;
    };
    const Row rows[] = {
        {"three lines", "a\r\nb\r\nc\r\n", "a\r\nb\r\nc\r\n"},
        {"last line without CR LF", "a\r\nb", "a\r\nb\r\n"},
        {"empty file", "", ""},
        {"one empty line", "\r\n", "\r\n"},
        {"empty lines kept", "a\r\n\r\n\r\nb\r\n", "a\r\n\r\n\r\nb\r\n"},
        {"a lone CR ends a line", "a\rb\r", "a\r\nb\r\n"},
        {"a lone LF stays in its line", "a\nb\r\n", "a\nb\r\n"},
        {"LF after CR LF starts a line", "a\r\n\nb", "a\r\n\nb\r\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(guide::SplitIntoLines(row.contents), row.lines);
    }
}

TEST_F(GuideCacheFile, ReadGivesTheLinesOrFalseForAMissingFile) {
    std::filesystem::create_directories(folder_ + "/Sendora");
    std::ofstream(CacheFile("DR1.txt"), std::ios::binary) << "[kilde]\r\n==1##2###\r\n[info]";
    std::string loaded = "untouched";
    ASSERT_TRUE(guide::ReadGuideCacheFile("DR1", loaded));
    EXPECT_EQ(loaded, "[kilde]\r\n==1##2###\r\n[info]\r\n");
    loaded = "untouched";
    EXPECT_FALSE(guide::ReadGuideCacheFile("DR2", loaded));
    EXPECT_EQ(loaded, "untouched");
}

TEST_F(GuideCacheFile, AFileOverTheBoundIsUnreadable) {
    std::filesystem::create_directories(folder_ + "/Sendora");
    const std::string line = "==18:00##19:00##Titel##Beskrivelse##N/A##KanalID=3###\r\n";
    struct Row {
        const char* name;
        size_t bytes;
        bool readable;
    };
    const Row rows[] = {
        {"at the bound", guide::MostCacheFileBytes, true},
        {"one byte over", guide::MostCacheFileBytes + 1, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::string contents;
        while (contents.size() + line.size() <= row.bytes) contents += line;
        contents.resize(row.bytes, 'x');
        std::ofstream(CacheFile("DR1.txt"), std::ios::binary | std::ios::trunc) << contents;
        std::string loaded = "untouched";
        EXPECT_EQ(guide::ReadGuideCacheFile("DR1", loaded), row.readable);
        if (row.readable) {
            EXPECT_GE(loaded.size(), row.bytes);  // every line, each with its CR LF
        } else {
            EXPECT_EQ(loaded, "untouched");
        }
    }
}

}  // namespace
