// The settings store in its INI file: reads and writes by key path and value
// name, every other byte of the file kept, and files that are never written.
#include "platform/registry.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "tests/posix/posix_test_support.h"

namespace {

using posix_test::ReadFile;
using posix_test::WriteFile;

const std::string Host = "Software\\Serious Samurize\\";
const std::string Settings = "Software\\Serious Samurize\\Sendora\\";
const std::string ProgramIds = "Software\\Serious Samurize\\Sendora\\ProgramID\\";

// Each test has its own SENDORA_HOME, so the file is <folder>/settings.ini.
class SettingsFile : public ::testing::Test {
protected:
    void SetUp() override {
        environment_.Set("SENDORA_HOME", home_.Path());
        environment_.Unset("XDG_CONFIG_HOME");
    }
    std::string FilePath() const { return home_ / "settings.ini"; }
    posix_test::TempFolder home_;
    posix_test::ScopedEnvironment environment_;
};

std::string HandEditedFile() { return ReadFile(SENDORA_FIXTURES_DIR "settings_hand_edited.ini"); }

TEST_F(SettingsFile, ReadsFindValuesByKeyAndNameInAnyLetterCase) {
    WriteFile(FilePath(), HandEditedFile());
    // It holds a password: as the command writes it, for the user alone.
    ASSERT_EQ(chmod(FilePath().c_str(), 0600), 0);
    struct Row {
        const char* name;
        std::string key;
        const char* valueName;
        const char* expected;
    };
    const Row rows[] = {
        {"host value, Danish letter", Host, "ProxyUsername", "søren"},
        {"host value in quotes keeps its blanks", Host, "ProxyPassword", "  hemmelig "},
        {"a section's name is not a host value", Host, "Log", ""},
        {"name in other letters", Settings, "Log", "2"},
        {"value with blanks and a colon", Settings, "DefaultString", "%start - %slut: %titel"},
        {"unknown name with a blank", Settings, "unknown name", "kept as it is"},
        {"value with =", Settings, "Formula", "a=b=c"},
        {"quotes inside blanks", Settings, "NoCurrentShow", "Ingen udsendelse nu"},
        {"Danish name folded", Settings, "BØRN", "1"},
        {"tabs around name and value", Settings, "Indented", "tabbed value"},
        {"Danish capital found by small letters", ProgramIds, "tv2øst", "123"},
        {"blanks around =", ProgramIds, "DR1", "1"},
        {"key path without its backslash", "Software\\Serious Samurize\\Sendora", "Log", "2"},
        {"key path in other letters", "software\\serious samurize\\SENDORA\\", "Log", "2"},
        {"another key", "Software\\Serious Samurize\\Other\\", "Log", "9"},
        {"missing name", Settings, "Sport", ""},
        {"name of another section", ProgramIds, "Log", ""},
        {"key below a section", ProgramIds + "Deeper\\", "TV2ØST", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(platform::RegistryReadText(row.key, row.valueName), row.expected);
    }
    EXPECT_EQ(platform::SettingsStoreProblem(), "");
}

TEST_F(SettingsFile, NamesAreListedPerSectionAsTheFileSpellsThem) {
    WriteFile(FilePath(), HandEditedFile() + "[SENDORA]\nlog=5\nSport=1\n");
    using Names = std::vector<std::string>;
    struct Row {
        const char* name;
        std::string key;
        Names expected;
    };
    const Row rows[] = {
        {"host values, before any header", Host, {"ProxyUsername", "proxypassword"}},
        {"a section in two blocks, each name once as first spelt",
         Settings,
         {"LOG", "DefaultString", "Unknown Name", "Formula", "NoCurrentShow", "Børn", "Indented", "Sport"}},
        {"Danish letters in Windows-1252", ProgramIds, {"TV2ØST", "dr1"}},
        {"key path in other letters", "software\\serious samurize\\sendora\\programid", {"TV2ØST", "dr1"}},
        {"a key with no section", Settings + "Missing\\", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(platform::RegistryValueNames(row.key), row.expected);
    }
    unlink(FilePath().c_str());
    EXPECT_EQ(platform::RegistryValueNames(Settings), Names{});
    // An unparseable file still lists the names of the lines that parse.
    WriteFile(FilePath(), "[Sendora]\nLog=1\njunk line\nSport=\n");
    EXPECT_EQ(platform::RegistryValueNames(Settings), (Names{"Log", "Sport"}));
}

TEST_F(SettingsFile, WritesChangeOneLineAndKeepEveryOtherByte) {
    const std::string original = HandEditedFile();
    WriteFile(FilePath(), original);
    // Each row changes the file as the rows before it left it: `oldLine`
    // becomes `newLine`, or `newLine` comes in after `afterLine`, or, with
    // neither, the end of the file gets `newLine` (a new section).
    struct Row {
        const char* name;
        std::string key;
        const char* valueName;
        std::string value;
        const char* oldLine;
        const char* afterLine;
        std::string newLine;
    };
    const Row rows[] = {
        {"the file's spelling of the name stays", Settings, "log", "3", "LOG=2", nullptr, "LOG=3"},
        {"blanks around = stay", ProgramIds, "DR1", "7", "dr1 = 1", nullptr, "dr1 = 7"},
        {"value with =", Settings, "Formula", "x=y=z", "Formula=a=b=c", nullptr, "Formula=x=y=z"},
        {"Danish name in other letters", ProgramIds, "tv2øst", "124", "TV2\xC3\x98ST=123", nullptr,
         "TV2\xC3\x98ST=124"},
        {"Danish value in UTF-8", Settings, "NoCurrentShow", "Ingen Nuværende Udsendelse",
         "NoCurrentShow=  \"Ingen udsendelse nu\"   ", nullptr,
         "NoCurrentShow=  Ingen Nuv\xC3\xA6rende Udsendelse"},
        {"leading blanks are quoted", Host, "ProxyPassword", "  ny kode", "proxypassword=\"  hemmelig \"",
         nullptr, "proxypassword=\"  ny kode\""},
        {"new value after the last of its section", Settings, "Sport", "1", nullptr,
         "\tIndented\t=\ttabbed value\t", "Sport=1"},
        {"empty value", Settings, "Film", "", nullptr, "Sport=1", "Film="},
        {"value in quotes of its own", Settings, "Quoted", "\"i anførsel\"", nullptr,
         "Film=", "Quoted=\"\"i anf\xC3\xB8rsel\"\""},
        {"trailing blank is quoted", Settings, "Ending", "slut ", nullptr, "Quoted=\"\"i anf\xC3\xB8rsel\"\"",
         "Ending=\"slut \""},
        {"Windows-1252 beyond Latin-1", Settings, "Price", "€ 5 – 6", nullptr, "Ending=\"slut \"",
         "Price=\xE2\x82\xAC 5 \xE2\x80\x93 6"},
        {"new host value among the host values", Host, "ProxyDomain", "dk", nullptr,
         "proxypassword=\"  ny kode\"", "ProxyDomain=dk"},
        {"new value before the section's closing comment", ProgramIds, "DR2", "2", nullptr, "dr1 = 7",
         "DR2=2"},
        {"new section at the end", Settings + "Ny\\", "Æble", "b", nullptr, nullptr,
         "[Sendora\\Ny]\n\xC3\x86"
         "ble=b"},
    };
    std::string expected = original;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.oldLine != nullptr) {
            std::string old = "\n" + std::string(row.oldLine) + "\n";
            size_t at = expected.find(old);
            ASSERT_NE(at, std::string::npos);
            ASSERT_EQ(expected.find(old, at + 1), std::string::npos);
            expected.replace(at, old.size(), "\n" + row.newLine + "\n");
        } else if (row.afterLine != nullptr) {
            std::string after = "\n" + std::string(row.afterLine) + "\n";
            size_t at = expected.find(after);
            ASSERT_NE(at, std::string::npos);
            expected.insert(at + after.size(), row.newLine + "\n");
        } else {
            expected += "\n" + row.newLine + "\n";
        }
        EXPECT_TRUE(platform::RegistryWriteText(row.key, row.valueName, row.value));
        EXPECT_EQ(ReadFile(FilePath()), expected);
        EXPECT_EQ(platform::RegistryReadText(row.key, row.valueName), row.value);
    }
    // Every value written reads back as written, and the ones left alone as before.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(platform::RegistryReadText(row.key, row.valueName), row.value);
    }
    EXPECT_EQ(platform::RegistryReadText(Settings, "Unknown Name"), "kept as it is");
    EXPECT_EQ(platform::RegistryReadText(Settings, "Børn"), "1");
    EXPECT_EQ(platform::RegistryReadText("Software\\Serious Samurize\\Other\\", "Log"), "9");
    EXPECT_EQ(platform::RegistryReadText(Host, "ProxyUsername"), "søren");
}

TEST_F(SettingsFile, WritesFitEveryShapeOfFile) {
    struct Row {
        const char* name;
        const char* before;  // nullptr: no file
        std::string key;
        const char* valueName;
        std::string after;
    };
    const Row rows[] = {
        {"no file", nullptr, Settings, "Log", "[Sendora]\nLog=1\n"},
        {"empty file", "", Settings, "Log", "[Sendora]\nLog=1\n"},
        {"last line without its line end", "[Sendora]\nA=1", Settings, "Log", "[Sendora]\nA=1\nLog=1\n"},
        {"header as the last line without its end", "[Sendora]", Settings, "Log", "[Sendora]\nLog=1\n"},
        {"changed last line without its end", "[Sendora]\nLog=0", Settings, "Log", "[Sendora]\nLog=1"},
        {"CR LF line ends", "X=1\r\n[Sendora]\r\nA=1\r\n", Settings, "Log",
         "X=1\r\n[Sendora]\r\nA=1\r\nLog=1\r\n"},
        {"CR LF line kept when changed", "[Sendora]\r\nLog=0\r\n", Settings, "Log", "[Sendora]\r\nLog=1\r\n"},
        {"byte-order mark kept", "\xEF\xBB\xBF[Sendora]\nA=1\n", Settings, "Log",
         "\xEF\xBB\xBF[Sendora]\nA=1\nLog=1\n"},
        {"first host value after the byte-order mark", "\xEF\xBB\xBF[Sendora]\n", Host, "Log",
         "\xEF\xBB\xBFLog=1\n[Sendora]\n"},
        {"first host value at the top", "; note\n[Sendora]\nA=1\n", Host, "Log",
         "Log=1\n; note\n[Sendora]\nA=1\n"},
        {"new section after a blank line", "[Sendora]\nA=1\n", ProgramIds, "TV2",
         "[Sendora]\nA=1\n\n[Sendora\\ProgramID]\nTV2=1\n"},
        {"new section after the file's own blank line", "[Sendora]\nA=1\n\n", ProgramIds, "TV2",
         "[Sendora]\nA=1\n\n[Sendora\\ProgramID]\nTV2=1\n"},
        {"section without values yet", "[Sendora]\n\n[Other]\nB=2\n", Settings, "Log",
         "[Sendora]\nLog=1\n\n[Other]\nB=2\n"},
        {"section header with blanks", "  [ Sendora ]  \nA=1\n", Settings, "Log",
         "  [ Sendora ]  \nA=1\nLog=1\n"},
        {"value in a second block of the section", "[Sendora]\nA=1\n[Other]\nB=2\n[sendora]\nLog=0\n",
         Settings, "Log", "[Sendora]\nA=1\n[Other]\nB=2\n[sendora]\nLog=1\n"},
        {"new name in the first block of a section written twice",
         "[Sendora]\nA=1\n[Other]\nB=2\n[sendora]\nC=0\n", Settings, "Log",
         "[Sendora]\nA=1\nLog=1\n[Other]\nB=2\n[sendora]\nC=0\n"},
        {"same name in another section", "[Sendora\\ProgramID]\nLog=0\n", Settings, "Log",
         "[Sendora\\ProgramID]\nLog=0\n\n[Sendora]\nLog=1\n"},
        {"first of a name written twice", "[Sendora]\nLog=0\nLog=5\n", Settings, "Log",
         "[Sendora]\nLog=1\nLog=5\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        unlink(FilePath().c_str());
        if (row.before != nullptr) WriteFile(FilePath(), row.before);
        EXPECT_TRUE(platform::RegistryWriteText(row.key, row.valueName, "1"));
        EXPECT_EQ(ReadFile(FilePath()), row.after);
        EXPECT_EQ(platform::RegistryReadText(row.key, row.valueName), "1");
    }
}

TEST_F(SettingsFile, AMissingFileIsCreatedWithItsFoldersForTheUserAlone) {
    environment_.Unset("SENDORA_HOME");
    environment_.Set("XDG_CONFIG_HOME", home_ / "new/config");
    EXPECT_EQ(platform::RegistryReadText(Settings, "Log"), "");
    EXPECT_EQ(platform::SettingsStoreProblem(), "");
    EXPECT_TRUE(platform::RegistryWriteText(Settings, "Log", "0"));
    const std::string path = home_ / "new/config/sendora/settings.ini";
    EXPECT_EQ(ReadFile(path), "[Sendora]\nLog=0\n");
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    EXPECT_EQ(platform::RegistryReadText(Settings, "Log"), "0");

    // A relative XDG_CONFIG_HOME is ignored: the file is under HOME.
    environment_.Set("XDG_CONFIG_HOME", "relative/config");
    environment_.Set("HOME", home_ / "user");
    EXPECT_TRUE(platform::RegistryWriteText(Settings, "Log", "2"));
    EXPECT_EQ(ReadFile(home_ / "user/.config/sendora/settings.ini"), "[Sendora]\nLog=2\n");
    EXPECT_EQ(ReadFile(path), "[Sendora]\nLog=0\n");
}

TEST_F(SettingsFile, AFileWithALineThatDoesNotParseIsNeverWritten) {
    struct Row {
        const char* name;
        const char* contents;
        int badLine;
        const char* key;
        const char* valueName;
        const char* readable;
    };
    const Row rows[] = {
        {"stray words", "[Sendora]\nLog=1\njunk line\nDefaultString=x\n", 3,
         "Software\\Serious Samurize\\Sendora\\", "DefaultString", "x"},
        {"header without its bracket", "ProxyUsername=bo\n[Sendora\nLog=1\n", 2,
         "Software\\Serious Samurize\\", "ProxyUsername", "bo"},
        {"value without a name", "[Sendora]\nLog=1\n = nameless\n", 3,
         "Software\\Serious Samurize\\Sendora\\", "Log", "1"},
        {"header without a name", "ProxyUsername=bo\n[]\nLog=1\n", 2, "Software\\Serious Samurize\\",
         "ProxyUsername", "bo"},
        {"indented words after comments", "; ok\n\n[Sendora]\nLog=1\n  stray words\n", 5,
         "Software\\Serious Samurize\\Sendora\\", "Log", "1"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        WriteFile(FilePath(), row.contents);
        std::string problem = platform::SettingsStoreProblem();
        EXPECT_NE(problem.find(FilePath()), std::string::npos) << problem;
        EXPECT_NE(problem.find("line " + std::to_string(row.badLine)), std::string::npos) << problem;
        EXPECT_EQ(problem.find('\n'), std::string::npos);
        EXPECT_FALSE(platform::RegistryWriteText(Settings, "Log", "2"));
        EXPECT_FALSE(platform::RegistryWriteText(Settings, "NewName", "2"));
        EXPECT_EQ(ReadFile(FilePath()), row.contents);
        EXPECT_EQ(platform::RegistryReadText(row.key, row.valueName), row.readable);
    }
}

TEST_F(SettingsFile, AFileThatOthersCanChangeIsNeitherReadNorWritten) {
    const std::string contents =
        "ProxyCredentials=0\nProxyUsername=seer\nProxyPassword=hemmelig kode\n[Sendora]\nLog=1\n";
    struct Row {
        const char* name;
        mode_t mode;
        bool otherOwner;
        const char* why;
    };
    const Row rows[] = {
        {"group-writable", 0660, false, "others can write it (mode 0660)"},
        {"world-writable", 0606, false, "others can write it (mode 0606)"},
        {"another user's", 0600, true, "it belongs to another user (uid 65534)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.otherOwner && geteuid() != 0) continue;  // only root gives a file away
        WriteFile(FilePath(), contents);
        ASSERT_EQ(chmod(FilePath().c_str(), row.mode), 0);
        if (row.otherOwner) {
            ASSERT_EQ(chown(FilePath().c_str(), 65534, 65534), 0);
        }
        // Nothing of it is taken: the credentials and the proxy mode are its writer's.
        EXPECT_EQ(platform::RegistryReadText(Host, "ProxyPassword"), "");
        EXPECT_EQ(platform::RegistryReadText(Host, "ProxyCredentials"), "");
        EXPECT_EQ(platform::RegistryReadText(Settings, "Log"), "");
        EXPECT_TRUE(platform::RegistryValueNames(Settings).empty());
        EXPECT_FALSE(platform::RegistryWriteText(Settings, "Log", "2"));
        EXPECT_EQ(ReadFile(FilePath()), contents);
        std::string problem = platform::SettingsStoreProblem();
        EXPECT_EQ(problem, "The settings file " + FilePath() + " is not used: " + row.why +
                               ", and whoever can change it decides where the proxy password goes; settings are "
                               "neither read nor saved until it is yours and only you can write it (chmod go-w " +
                               FilePath() + ").");
        unlink(FilePath().c_str());
    }
}

TEST_F(SettingsFile, AFileThatOthersCanReadIsToldOfOnlyWhileItHoldsAPassword) {
    WriteFile(FilePath(), "ProxyPassword=hemmelig kode\n[Sendora]\nLog=1\n");
    ASSERT_EQ(chmod(FilePath().c_str(), 0644), 0);
    EXPECT_EQ(platform::RegistryReadText(Settings, "Log"), "1");  // used all the same
    EXPECT_EQ(platform::SettingsStoreProblem(), "The settings file " + FilePath() +
                                                    " holds the proxy password and others can read it (mode "
                                                    "0644): chmod 600 " +
                                                    FilePath());
    ASSERT_EQ(chmod(FilePath().c_str(), 0600), 0);
    EXPECT_EQ(platform::SettingsStoreProblem(), "");
    WriteFile(FilePath(), "ProxyPassword=\n[Sendora]\nLog=1\n");
    ASSERT_EQ(chmod(FilePath().c_str(), 0644), 0);
    EXPECT_EQ(platform::SettingsStoreProblem(), "");
}

TEST_F(SettingsFile, AFolderInPlaceOfTheFileIsNeverWritten) {
    // No user, root included, reads a folder as the file.
    ASSERT_EQ(mkdir(FilePath().c_str(), 0700), 0);
    std::string problem = platform::SettingsStoreProblem();
    EXPECT_NE(problem.find(FilePath()), std::string::npos) << problem;
    EXPECT_NE(problem.find("cannot be read"), std::string::npos) << problem;
    EXPECT_FALSE(platform::RegistryWriteText(Settings, "Log", "2"));
    EXPECT_EQ(platform::RegistryReadText(Settings, "Log"), "");
    struct stat info;
    ASSERT_EQ(stat(FilePath().c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
}

TEST_F(SettingsFile, AFileWithoutReadPermissionIsNeverWritten) {
    // Root reads any file whatever its permissions: this runs for other users.
    if (geteuid() == 0) GTEST_SKIP() << "running as root, which reads a file of mode 000 anyway";
    WriteFile(FilePath(), "[Sendora]\nLog=1\n");
    ASSERT_EQ(chmod(FilePath().c_str(), 0), 0);
    std::string problem = platform::SettingsStoreProblem();
    EXPECT_NE(problem.find(FilePath()), std::string::npos) << problem;
    EXPECT_NE(problem.find("cannot be read"), std::string::npos) << problem;
    EXPECT_FALSE(platform::RegistryWriteText(Settings, "Log", "2"));
    EXPECT_EQ(platform::RegistryReadText(Settings, "Log"), "");
    chmod(FilePath().c_str(), 0600);
    EXPECT_EQ(ReadFile(FilePath()), "[Sendora]\nLog=1\n");
}

TEST_F(SettingsFile, AWriteThatFailsIsToldUntilOneSucceeds) {
    // The folder cannot be made below a plain file.
    WriteFile(home_ / "plain", "");
    environment_.Set("SENDORA_HOME", home_ / "plain/sub");
    EXPECT_FALSE(platform::RegistryWriteText(Settings, "Log", "1"));
    std::string problem = platform::SettingsStoreProblem();
    EXPECT_NE(problem.find(home_ / "plain/sub/settings.ini"), std::string::npos) << problem;

    environment_.Set("SENDORA_HOME", home_.Path());
    EXPECT_EQ(platform::SettingsStoreProblem(), "");
    EXPECT_TRUE(platform::RegistryWriteText(Settings, "Log", "1"));
    EXPECT_EQ(platform::SettingsStoreProblem(), "");
}

TEST_F(SettingsFile, TextsALineCannotHoldAreRefusedAndLongValuesKeptWhole) {
    WriteFile(FilePath(), "[Sendora]\nLog=1\n");
    struct Row {
        const char* name;
        const char* valueName;
        std::string value;
    };
    const Row refused[] = {
        {"line break in a value", "DefaultString", "two\nlines"},
        {"carriage return in a value", "DefaultString", "two\rlines"},
        {"= in a name", "a=b", "x"},
        {"blank at the end of a name", "Log ", "x"},
        {"name that would start a comment", ";Log", "x"},
        {"name that would start a header", "[Log", "x]"},
        {"empty name", "", "x"},
    };
    for (const Row& row : refused) {
        SCOPED_TRACE(row.name);
        EXPECT_FALSE(platform::RegistryWriteText(Settings, row.valueName, row.value));
        EXPECT_EQ(ReadFile(FilePath()), "[Sendora]\nLog=1\n");
    }
    // A text value ends at its zero byte, as in the registry.
    EXPECT_TRUE(platform::RegistryWriteText(Settings, "Log", std::string("2\0rest", 6)));
    EXPECT_EQ(platform::RegistryReadText(Settings, "Log"), "2");
    // No length limit on reading: a value of any length reads back whole.
    std::string longValue(5000, 'x');
    longValue += "ø";
    EXPECT_TRUE(platform::RegistryWriteText(Settings, "DefaultString", longValue));
    EXPECT_EQ(platform::RegistryReadText(Settings, "DefaultString"), longValue);
}

TEST_F(SettingsFile, AFileReachedThroughALinkStaysALink) {
    const std::string target = home_ / "dotfiles/settings.ini";
    ASSERT_EQ(mkdir((home_ / "dotfiles").c_str(), 0700), 0);
    WriteFile(target, "[Sendora]\nLog=0\n");
    ASSERT_EQ(symlink("dotfiles/settings.ini", FilePath().c_str()), 0);
    EXPECT_TRUE(platform::RegistryWriteText(Settings, "Log", "1"));
    struct stat info;
    ASSERT_EQ(lstat(FilePath().c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ(ReadFile(target), "[Sendora]\nLog=1\n");
}

TEST_F(SettingsFile, AWriterWaitsForTheOneHoldingTheFileAndReadsWhatItLeft) {
    // The same without a race: the test takes the writers' lock on the
    // folder, as another process's writer would, and changes the file by hand
    // while a writer of its own is started; that writer must wait and read
    // the changed file (without the lock it reads the old one at once and
    // its replacement is then undone by the hand-made one).
    ASSERT_TRUE(platform::RegistryWriteText(ProgramIds, "FIRST", "1"));
    int folder = open(home_.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    ASSERT_EQ(flock(folder, LOCK_EX), 0);
    std::string held = ReadFile(FilePath());
    ASSERT_NE(held.find("FIRST=1\n"), std::string::npos) << held;
    std::thread writer([] { platform::RegistryWriteText(ProgramIds, "SECOND", "2"); });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::string changed = held.replace(held.find("FIRST=1\n"), 8, "FIRST=9\n");
    WriteFile(FilePath() + ".hand", changed);
    ASSERT_EQ(rename((FilePath() + ".hand").c_str(), FilePath().c_str()), 0);
    flock(folder, LOCK_UN);
    close(folder);
    writer.join();
    EXPECT_EQ(platform::RegistryReadText(ProgramIds, "FIRST"), "9");
    EXPECT_EQ(platform::RegistryReadText(ProgramIds, "SECOND"), "2");
}

TEST_F(SettingsFile, ValuesWrittenTogetherComeInOneReplacementOrNotAtAll) {
    WriteFile(FilePath(), "[Sendora\\ProgramID]\nOWN=7\n");
    struct stat before;
    ASSERT_EQ(stat(FilePath().c_str(), &before), 0);
    // A reader watching the file sees it change once, from none of the rows
    // to all of them: one new file under the name, in the order given.
    EXPECT_TRUE(
        platform::RegistryWriteTexts(ProgramIds, {{"TV2", "1"}, {"DR1", "3"}, {"own", "8"}, {"TV5", "69"}}));
    struct stat after;
    ASSERT_EQ(stat(FilePath().c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino);
    EXPECT_EQ(ReadFile(FilePath()), "[Sendora\\ProgramID]\nOWN=8\nTV2=1\nDR1=3\nTV5=69\n");
    // One value a line cannot hold, and none of them is written.
    EXPECT_FALSE(platform::RegistryWriteTexts(ProgramIds, {{"ZDF", "66"}, {"BAD", "a\nb"}}));
    EXPECT_EQ(platform::RegistryReadText(ProgramIds, "ZDF"), "");
    EXPECT_EQ(ReadFile(FilePath()), "[Sendora\\ProgramID]\nOWN=8\nTV2=1\nDR1=3\nTV5=69\n");
}

TEST_F(SettingsFile, WritersTakingTurnsLoseNoValue) {
    // GetSetting writes defaults back; two writers at once must not undo each
    // other's values by each replacing the file it read before the other wrote.
    constexpr int PerWriter = 25;
    auto writer = [](char prefix) {
        for (int i = 0; i < PerWriter; ++i)
            platform::RegistryWriteText(ProgramIds, prefix + std::to_string(i), std::to_string(i));
    };
    std::thread first(writer, 'A');
    std::thread second(writer, 'B');
    first.join();
    second.join();
    for (char prefix : {'A', 'B'})
        for (int i = 0; i < PerWriter; ++i) {
            SCOPED_TRACE(prefix + std::to_string(i));
            EXPECT_EQ(platform::RegistryReadText(ProgramIds, prefix + std::to_string(i)), std::to_string(i));
        }
    std::vector<std::string> leftovers;
    for (const auto& entry : std::filesystem::directory_iterator(home_.Path()))
        if (entry.path().filename() != "settings.ini") leftovers.push_back(entry.path().filename());
    EXPECT_TRUE(leftovers.empty()) << leftovers.front();
}

}  // namespace

namespace {

// A write of the value a value already reads as leaves the hand-edited
// file as it was, byte for byte: quotes, blanks around a value, spellings.
TEST_F(SettingsFile, WritingBackWhatWasReadKeepsEveryByte) {
    const std::string original = HandEditedFile();
    WriteFile(FilePath(), original);
    struct Row {
        std::string key;
        const char* valueName;
    };
    const Row rows[] = {
        {Host, "ProxyUsername"},  {Host, "ProxyPassword"},     {Settings, "Log"},
        {Settings, "Formula"},    {Settings, "NoCurrentShow"}, {Settings, "Børn"},
        {Settings, "Indented"},   {ProgramIds, "TV2ØST"},      {ProgramIds, "DR1"},
        {"Software\\Serious Samurize\\Other\\", "Log"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.valueName);
        std::string value = platform::RegistryReadText(row.key, row.valueName);
        ASSERT_FALSE(value.empty());
        EXPECT_TRUE(platform::RegistryWriteText(row.key, row.valueName, value));
        EXPECT_EQ(ReadFile(FilePath()), original);
    }
}

}  // namespace
