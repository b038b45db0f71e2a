// The file service over POSIX calls, on real files in a folder of the test's own.
#include "platform/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/posix/posix_test_support.h"

namespace {

using posix_test::ReadFile;
using posix_test::WriteFile;

// Every name in the folder, hidden ones included.
std::vector<std::string> Entries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(CreateFolder, MakesMissingFoldersAboveAndFailsWhenItExists) {
    posix_test::TempFolder root;
    // A new user's cache folder: neither .cache nor anything below it exists.
    const std::string cache = root / "home/.cache/sendora/";
    EXPECT_TRUE(platform::CreateFolder(cache));
    struct stat info;
    ASSERT_EQ(stat(cache.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_FALSE(platform::CreateFolder(cache));  // exists already
    EXPECT_FALSE(platform::CreateFolder(root / "home/.cache/sendora"));
    EXPECT_TRUE(platform::CreateFolder(root / "home/.cache/sendora/Sendora"));  // without the trailing "/"
    EXPECT_TRUE(platform::PathExists(root / "home/.cache/sendora/Sendora"));

    WriteFile(root / "plain", "x");
    EXPECT_FALSE(platform::CreateFolder(root / "plain"));
    EXPECT_FALSE(platform::CreateFolder(root / "plain/below"));
}

TEST(PathExists, FilesAndFoldersButNotMissingPaths) {
    posix_test::TempFolder root;
    WriteFile(root / "file.txt", "");
    EXPECT_TRUE(platform::PathExists(root / "file.txt"));
    EXPECT_TRUE(platform::PathExists(root.Path()));
    EXPECT_TRUE(platform::PathExists(root.Path() + "/"));
    EXPECT_FALSE(platform::PathExists(root / "missing.txt"));
    EXPECT_FALSE(platform::PathExists(root / "file.txt/below"));
}

TEST(ReadWholeFile, EveryByteOrFalse) {
    posix_test::TempFolder root;
    std::string bytes(200000, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 % 256);
    WriteFile(root / "TV2.txt", bytes);
    std::string contents = "stale";
    EXPECT_TRUE(platform::ReadWholeFile(root / "TV2.txt", contents));
    EXPECT_EQ(contents, bytes);

    WriteFile(root / "empty.txt", "");
    EXPECT_TRUE(platform::ReadWholeFile(root / "empty.txt", contents));
    EXPECT_EQ(contents, "");

    EXPECT_FALSE(platform::ReadWholeFile(root / "missing.txt", contents));
    EXPECT_FALSE(platform::ReadWholeFile(root.Path(), contents));  // a folder
}

TEST(AppendToFile, CreatesTheFileThenAddsAtItsEnd) {
    posix_test::TempFolder root;
    const std::string log = root / "Sendora.log";
    EXPECT_TRUE(platform::AppendToFile(log, "[12:00:00 18/10] first\r\n"));
    EXPECT_TRUE(platform::AppendToFile(log, "[12:00:01 18/10] second\r\n"));
    EXPECT_EQ(ReadFile(log), "[12:00:00 18/10] first\r\n[12:00:01 18/10] second\r\n");
    EXPECT_FALSE(platform::AppendToFile(root / "missing/Sendora.log", "x"));
    EXPECT_FALSE(platform::AppendToFile(root.Path(), "x"));
}

TEST(AppendToFile, NeverThroughAPlantedLinkNorIntoAPipe) {
    posix_test::TempFolder root;
    const std::string victim = root / "bashrc";
    WriteFile(victim, "export PATH\n");
    ASSERT_EQ(symlink(victim.c_str(), (root / "Sendora.log").c_str()), 0);
    EXPECT_FALSE(platform::AppendToFile(root / "Sendora.log", "[12:00:00 18/10] rm -rf ~\r\n"));
    EXPECT_EQ(ReadFile(victim), "export PATH\n");
    struct stat info;
    ASSERT_EQ(lstat((root / "Sendora.log").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));  // left as it was
    EXPECT_NE(platform::LastFileError(), "");
    // A pipe without a reader would hold the open for ever; it is refused at once.
    ASSERT_EQ(mkfifo((root / "pipe.log").c_str(), 0600), 0);
    EXPECT_FALSE(platform::AppendToFile(root / "pipe.log", "x\r\n"));
}

TEST(ThroughOwnLinks, TheFileBehindTheUsersOwnLinksAndThePathForAnythingElse) {
    posix_test::TempFolder root;
    ASSERT_EQ(mkdir((root / "www").c_str(), 0700), 0);
    WriteFile(root / "www/tv.xml", "old");
    ASSERT_EQ(symlink("www/tv.xml", (root / "tv.xml").c_str()), 0);
    ASSERT_EQ(symlink("www/new.xml", (root / "new.xml").c_str()), 0);
    ASSERT_EQ(symlink((root / "tv.xml").c_str(), (root / "chain.xml").c_str()), 0);
    ASSERT_EQ(symlink("loop.xml", (root / "loop.xml").c_str()), 0);
    struct Row {
        const char* name;
        std::string path, file;
    };
    const Row rows[] = {
        {"a link of the user's", root / "tv.xml", root / "www/tv.xml"},
        {"a link to a file not there yet", root / "new.xml", root / "www/new.xml"},
        {"a chain of the user's links, absolute then relative", root / "chain.xml", root / "www/tv.xml"},
        {"a file", root / "www/tv.xml", root / "www/tv.xml"},
        {"nothing there", root / "missing.xml", root / "missing.xml"},
        {"a link to itself ends at itself", root / "loop.xml", root / "loop.xml"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        platform::LinkEnd end = platform::ThroughOwnLinks(row.path);
        EXPECT_EQ(end.path, row.file);
        EXPECT_EQ(end.othersLink, "");
    }
    if (geteuid() == 0) {
        // Another user's link is not followed, first in the chain or further on.
        ASSERT_EQ(lchown((root / "tv.xml").c_str(), 65534, 65534), 0);
        for (const char* name : {"tv.xml", "chain.xml"}) {
            SCOPED_TRACE(name);
            platform::LinkEnd end = platform::ThroughOwnLinks(root / name);
            EXPECT_EQ(end.path, "");
            EXPECT_EQ(end.othersLink, root / "tv.xml");
        }
    }
}

TEST(LastFileError, TheSystemsWordsForTheLastFailure) {
    posix_test::TempFolder root;
    EXPECT_FALSE(platform::ReplaceFile(root / "missing/tv.xml", "x"));
    EXPECT_EQ(platform::LastFileError(), "No such file or directory");
    ASSERT_EQ(mkdir((root / "closed").c_str(), 0500), 0);
    if (geteuid() != 0) {  // root writes anywhere
        EXPECT_FALSE(platform::ReplaceFile(root / "closed/tv.xml", "x"));
        EXPECT_EQ(platform::LastFileError(), "Permission denied");
    }
}

TEST(RemoveFile, RemovesOneFileAndFailsWhenMissing) {
    posix_test::TempFolder root;
    WriteFile(root / "DR1.txt", "x");
    EXPECT_TRUE(platform::RemoveFile(root / "DR1.txt"));
    EXPECT_FALSE(platform::PathExists(root / "DR1.txt"));
    EXPECT_FALSE(platform::RemoveFile(root / "DR1.txt"));
    EXPECT_FALSE(platform::RemoveFile(root.Path()));
}

TEST(ReplaceFile, NewContentsInOneStepAndNoTemporaryFileLeft) {
    posix_test::TempFolder root;
    const std::string path = root / "TV2.txt";
    EXPECT_TRUE(platform::ReplaceFile(path, "first"));
    EXPECT_EQ(ReadFile(path), "first");
    EXPECT_TRUE(platform::ReplaceFile(path, std::string(100000, 'x')));
    EXPECT_EQ(ReadFile(path), std::string(100000, 'x'));
    EXPECT_TRUE(platform::ReplaceFile(path, ""));
    EXPECT_EQ(ReadFile(path), "");
    EXPECT_EQ(Entries(root.Path()), std::vector<std::string>{"TV2.txt"});

    // A file made anew follows the umask like any other, not a private mode.
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    mode_t mask = umask(022);
    umask(mask);
    EXPECT_EQ(info.st_mode & 0777, 0666u & ~mask);

    // A folder that does not exist: false, and nothing made anywhere.
    EXPECT_FALSE(platform::ReplaceFile(root / "missing/TV2.txt", "x"));
    EXPECT_EQ(Entries(root.Path()), std::vector<std::string>{"TV2.txt"});
}

TEST(ReplaceFile, AFailedReplacementLeavesTheOldFileAndNoTemporaryFile) {
    posix_test::TempFolder root;
    const std::string path = root / "TV2.txt";
    WriteFile(path, "old");
    // A folder where the file is: the rename over it fails after the
    // temporary file has been written.
    ASSERT_EQ(mkdir((root / "folder.txt").c_str(), 0700), 0);
    WriteFile(root / "folder.txt/inside", "keep");
    EXPECT_FALSE(platform::ReplaceFile(root / "folder.txt", "new"));
    EXPECT_EQ(ReadFile(root / "folder.txt/inside"), "keep");
    EXPECT_EQ(Entries(root.Path()), (std::vector<std::string>{"TV2.txt", "folder.txt"}));
    EXPECT_EQ(ReadFile(path), "old");
}

TEST(FileAgeSeconds, SecondsSinceTheLastWriteByTheWallClock) {
    posix_test::TempFolder root;
    const std::string path = root / "TV2.txt";
    WriteFile(path, "x");
    double seconds = -1;
    ASSERT_TRUE(platform::FileAgeSeconds(path, seconds));
    EXPECT_GE(seconds, 0.0);
    EXPECT_LT(seconds, 5.0);

    struct Row {
        const char* name;
        long offset;
    };  // the file's time from now
    const Row rows[] = {{"two hours ago", -7200}, {"a day ago", -86400}, {"ahead of the clock", 600}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        struct timespec times[2];
        clock_gettime(CLOCK_REALTIME, &times[0]);
        times[0].tv_sec += row.offset;
        times[1] = times[0];
        ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
        ASSERT_TRUE(platform::FileAgeSeconds(path, seconds));
        EXPECT_NEAR(seconds, -static_cast<double>(row.offset), 5.0);
    }
    EXPECT_FALSE(platform::FileAgeSeconds(root / "missing.txt", seconds));
}

TEST(ListFiles, NamesWithTheSuffixInByteOrder) {
    posix_test::TempFolder root;
    // Bytes compare unsigned: "Æble" in UTF-8 comes after every ASCII name,
    // small letters after capitals, a blank before a dot.
    for (const char* name : {"TV2.txt", "dr1.txt", "DR1.txt",
                             "\xC3\x86"
                             "ble.txt",
                             "TV2 Charlie.txt", "notes.txt.bak", "Sendora.log", ".hidden.txt", "txt"})
        WriteFile(root / name, "x");
    ASSERT_EQ(mkdir((root / "folder.txt").c_str(), 0700), 0);
    ASSERT_EQ(symlink("TV2.txt", (root / "link.txt").c_str()), 0);
    ASSERT_EQ(symlink("missing", (root / "dangling.txt").c_str()), 0);
    EXPECT_EQ(platform::ListFiles(root.Path(), ".txt"),
              (std::vector<std::string>{".hidden.txt", "DR1.txt", "TV2 Charlie.txt", "TV2.txt", "dr1.txt",
                                        "link.txt",
                                        "\xC3\x86"
                                        "ble.txt"}));
    EXPECT_EQ(platform::ListFiles(root.Path() + "/", ".log"), std::vector<std::string>{"Sendora.log"});
    EXPECT_TRUE(platform::ListFiles(root / "missing", ".txt").empty());
    EXPECT_TRUE(platform::ListFiles(root / "TV2.txt", ".txt").empty());
}

}  // namespace
