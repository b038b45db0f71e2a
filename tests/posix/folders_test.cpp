// Where the command keeps its files: SENDORA_HOME laid out as the library's
// host folder, or the user's XDG folders.
#include "platform/folders.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "tests/posix/posix_test_support.h"

namespace {

class Folders : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"SENDORA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"})
            environment_.Unset(name);
        environment_.Set("HOME", "/home/bo");
    }
    posix_test::ScopedEnvironment environment_;
};

void ExpectFolders(const platform::Folders& folders, const std::string& host, const std::string& cache,
                   const std::string& icons, const std::string& log) {
    EXPECT_EQ(folders.host, host);
    EXPECT_EQ(folders.cache, cache);
    EXPECT_EQ(folders.icons, icons);
    EXPECT_EQ(folders.log, log);
}

TEST_F(Folders, SendoraHomeHoldsEverythingAsTheLibrarysHostFolderDoes) {
    environment_.Set("XDG_CONFIG_HOME", "/elsewhere/config");  // SENDORA_HOME wins
    for (const char* home : {"/srv/sendora", "/srv/sendora/"}) {
        SCOPED_TRACE(home);
        environment_.Set("SENDORA_HOME", home);
        ExpectFolders(platform::LocateFolders(), "/srv/sendora/", "/srv/sendora/Sendora/",
                      "/srv/sendora/Skins/TvIkoner/", "/srv/sendora/Sendora.log");
    }
    // Set but empty counts as unset.
    environment_.Set("SENDORA_HOME", "");
    EXPECT_EQ(platform::LocateFolders().host, "/elsewhere/config/sendora/");
}

TEST_F(Folders, XdgFoldersWithTheirDefaultsUnderHome) {
    struct Row {
        const char* name;
        const char* config;
        const char* cache;
        const char* data;
        platform::Folders expected;
    };
    const Row rows[] = {
        {"defaults",
         nullptr,
         nullptr,
         nullptr,
         {"/home/bo/.config/sendora/", "/home/bo/.cache/sendora/", "/home/bo/.local/share/sendora/TvIkoner/",
          "/home/bo/.cache/sendora/Sendora.log"}},
        {"all three set",
         "/x/config",
         "/x/cache/",
         "/x/data",
         {"/x/config/sendora/", "/x/cache/sendora/", "/x/data/sendora/TvIkoner/",
          "/x/cache/sendora/Sendora.log"}},
        {"relative values are ignored",
         "config",
         "./cache",
         "data/",
         {"/home/bo/.config/sendora/", "/home/bo/.cache/sendora/", "/home/bo/.local/share/sendora/TvIkoner/",
          "/home/bo/.cache/sendora/Sendora.log"}},
        {"empty values are ignored",
         "",
         "",
         "",
         {"/home/bo/.config/sendora/", "/home/bo/.cache/sendora/", "/home/bo/.local/share/sendora/TvIkoner/",
          "/home/bo/.cache/sendora/Sendora.log"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto set = [&](const char* name, const char* value) {
            if (value)
                environment_.Set(name, value);
            else
                environment_.Unset(name);
        };
        set("XDG_CONFIG_HOME", row.config);
        set("XDG_CACHE_HOME", row.cache);
        set("XDG_DATA_HOME", row.data);
        ExpectFolders(platform::LocateFolders(), row.expected.host, row.expected.cache, row.expected.icons,
                      row.expected.log);
    }
}

TEST_F(Folders, WithoutHomeThePasswordDatabaseNamesTheHomeFolder) {
    struct passwd* entry = getpwuid(getuid());
    ASSERT_NE(entry, nullptr);
    std::string home = entry->pw_dir;
    if (home.size() > 1 && home.back() == '/') home.pop_back();
    if (home == "/") home.clear();
    for (bool empty : {false, true}) {
        SCOPED_TRACE(empty ? "HOME empty" : "HOME unset");
        if (empty)
            environment_.Set("HOME", "");
        else
            environment_.Unset("HOME");
        ExpectFolders(platform::LocateFolders(), home + "/.config/sendora/", home + "/.cache/sendora/",
                      home + "/.local/share/sendora/TvIkoner/", home + "/.cache/sendora/Sendora.log");
    }
}

TEST_F(Folders, SubFolderJoinsWithASlash) {
    EXPECT_EQ(platform::SubFolder("/home/bo/.local/share/sendora/TvIkoner/", "Category"),
              "/home/bo/.local/share/sendora/TvIkoner/Category/");
    EXPECT_EQ(platform::SubFolder("/srv/", "Skins"), "/srv/Skins/");
}

TEST(FolderRefusal, OnlyAFolderOfTheUsersOwnThatNoOneElseCanWriteIsUsed) {
    posix_test::TempFolder root;
    struct Row {
        const char* name;
        const char* folder;
        mode_t mode;         // 0: not made
        const char* refusal;  // a part of the message, empty when used
    };
    const Row rows[] = {
        {"missing", "missing", 0, ""},
        {"the user's alone", "own", 0700, ""},
        {"readable by all", "readable", 0755, ""},
        {"group-writable", "group", 0770, "others can write it (mode 0770)"},
        {"world-writable", "world", 0777, "others can write it (mode 0777)"},
        {"world-writable with the sticky bit", "sticky", 01777, "others can write it (mode 1777)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::string folder = root / row.folder;
        if (row.mode != 0) {
            ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
            ASSERT_EQ(chmod(folder.c_str(), row.mode), 0);
        }
        std::string refusal = platform::FolderRefusal(folder + "/");
        if (*row.refusal == 0) {
            EXPECT_EQ(refusal, "");
        } else {
            EXPECT_NE(refusal.find("The folder " + folder + "/ is not used: " + row.refusal), std::string::npos)
                << refusal;
        }
    }
    // A link of the user's own is judged by its folder.
    ASSERT_EQ(symlink((root / "own").c_str(), (root / "to-own").c_str()), 0);
    ASSERT_EQ(symlink((root / "world").c_str(), (root / "to-world").c_str()), 0);
    EXPECT_EQ(platform::FolderRefusal(root / "to-own/"), "");
    EXPECT_NE(platform::FolderRefusal(root / "to-world/"), "");
}

TEST(FolderRefusal, AFolderOrALinkOfAnotherUserIsRefused) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can give a folder to another user";
    posix_test::TempFolder root;
    ASSERT_EQ(mkdir((root / "theirs").c_str(), 0755), 0);
    ASSERT_EQ(chown((root / "theirs").c_str(), 65534, 65534), 0);
    EXPECT_NE(platform::FolderRefusal(root / "theirs/").find("it belongs to another user (uid 65534)"),
              std::string::npos);
    ASSERT_EQ(mkdir((root / "own").c_str(), 0700), 0);
    ASSERT_EQ(symlink((root / "own").c_str(), (root / "planted").c_str()), 0);
    ASSERT_EQ(lchown((root / "planted").c_str(), 65534, 65534), 0);
    EXPECT_NE(platform::FolderRefusal(root / "planted/").find("a symbolic link that another user (uid 65534) made"),
              std::string::npos);
}

}  // namespace
