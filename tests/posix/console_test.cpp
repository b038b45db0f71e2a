// The console service: the UTF-8 bytes, whole, on standard output and error;
// lines read from standard input, from a pipe and from a terminal.
#include "platform/console.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/process.h"

namespace {

// Runs `write` with descriptor `fd` turned into a pipe and gives back what
// came out of it. The pipe holds far less than the text, so the writes only
// end because a reader takes the bytes off piece by piece.
std::string Captured(int fd, void (*write)(std::string_view), std::string_view text) {
    int ends[2];
    if (pipe(ends) != 0) std::abort();
    int saved = dup(fd);
    dup2(ends[1], fd);
    close(ends[1]);
    std::string got;
    std::thread reader([&] {
        char buffer[1000];
        ssize_t n;
        while ((n = read(ends[0], buffer, sizeof buffer)) > 0) got.append(buffer, static_cast<size_t>(n));
    });
    write(text);
    dup2(saved, fd);  // the last write end closes: the reader sees the end
    close(saved);
    reader.join();
    close(ends[0]);
    return got;
}

TEST(Console, TextComesOutWholeAsItsUtf8Bytes) {
    std::string text;
    for (int i = 0; text.size() < 1 << 20; ++i)
        text += "B\xC3\xB8rn " + std::to_string(i) + " \xE2\x82\xAC\n";
    text += std::string("zero\0byte", 9);
    EXPECT_EQ(Captured(STDOUT_FILENO, platform::WriteStandardOutput, text), text);
    EXPECT_EQ(Captured(STDERR_FILENO, platform::WriteStandardError, text), text);
    EXPECT_EQ(Captured(STDOUT_FILENO, platform::WriteStandardOutput, ""), "");
}

// Standard input (and error) replaced by another descriptor for the life of
// the object.
class ScopedDescriptor {
public:
    ScopedDescriptor(int fd, int replacement) : fd_(fd), saved_(dup(fd)) { dup2(replacement, fd); }
    ~ScopedDescriptor() {
        dup2(saved_, fd_);
        close(saved_);
    }
    ScopedDescriptor(const ScopedDescriptor&) = delete;
    ScopedDescriptor& operator=(const ScopedDescriptor&) = delete;

private:
    int fd_;
    int saved_;
};

TEST(Console, LinesFromAPipeComeInWindows1252OneAtATime) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const std::string input = "hemmelig s\xC3\xB8ren\r\nto=2 \xE2\x82\xAC \xD0\x96\nlast";
    ASSERT_EQ(write(ends[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
    close(ends[1]);
    ScopedDescriptor in(STDIN_FILENO, ends[0]);
    close(ends[0]);
    std::string line;
    bool exact = false;
    ASSERT_TRUE(platform::ReadHiddenLine("Kode: ", line, &exact));
    EXPECT_EQ(line, "hemmelig søren");
    EXPECT_TRUE(exact);
    // Ж is not in Windows-1252: the line does not give back what came.
    ASSERT_TRUE(platform::ReadHiddenLine("Kode: ", line, &exact));
    EXPECT_EQ(line, "to=2 € ?");
    EXPECT_FALSE(exact);
    ASSERT_TRUE(platform::ReadHiddenLine("Kode: ", line, &exact));
    EXPECT_EQ(line, "last");
    EXPECT_TRUE(exact);
    EXPECT_FALSE(platform::ReadHiddenLine("Kode: ", line));
}

// Everything the terminal has shown so far (its echo and what was written to it).
std::string Drain(int master) {
    std::string shown;
    char buffer[256];
    struct pollfd ready = {master, POLLIN, 0};
    while (poll(&ready, 1, 200) > 0) {
        ssize_t n = read(master, buffer, sizeof buffer);
        if (n <= 0) break;
        shown.append(buffer, static_cast<size_t>(n));
    }
    return shown;
}

TEST(Console, ALineFromATerminalIsPromptedForAndNotShown) {
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    {
        ScopedDescriptor in(STDIN_FILENO, terminal);
        ScopedDescriptor err(STDERR_FILENO, terminal);
        std::string line;
        std::thread typist([master] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));  // after the echo is off
            write(master, "hemmelig\n", 9);
        });
        EXPECT_TRUE(platform::ReadHiddenLine("Kode: ", line));
        typist.join();
        EXPECT_EQ(line, "hemmelig");
        std::string shown = Drain(master);
        EXPECT_NE(shown.find("Kode: "), std::string::npos) << shown;
        EXPECT_EQ(shown.find("hemmelig"), std::string::npos) << shown;
        // The echo is back on afterwards.
        struct termios settings;
        ASSERT_EQ(tcgetattr(STDIN_FILENO, &settings), 0);
        EXPECT_NE(settings.c_lflag & ECHO, 0u);
    }
    close(terminal);
    close(master);
}

TEST(CommandLine, Utf8ArgumentsBecomeWindows1252AndKeepTheirBytesAsPaths) {
    char program[] = "sendora";
    char channel[] = "tv2\xC3\xB8st";
    char other[] = "/tmp/\xE2\x82\xAC \xD0\x96";
    char* argv[] = {program, channel, other, nullptr};
    std::vector<platform::CommandArgument> arguments = platform::CommandLineArguments(3, argv);
    ASSERT_EQ(arguments.size(), 2u);
    EXPECT_EQ(arguments[0].text, "tv2øst");
    EXPECT_EQ(arguments[0].path, channel);
    EXPECT_EQ(arguments[1].text, "/tmp/€ ?");
    EXPECT_EQ(arguments[1].path, other);
    EXPECT_TRUE(platform::CommandLineArguments(1, argv).empty());
    // Whether the text gives the argument back: not with the Cyrillic letter.
    EXPECT_TRUE(arguments[0].exact);
    EXPECT_FALSE(arguments[1].exact);
}

TEST(CommandLine, AnArgumentIsExactOnlyWhenWindows1252HoldsAllOfIt) {
    struct Row {
        const char* name;
        std::string argument;
        bool exact;
    };
    const Row rows[] = {
        {"ASCII", "DR1", true},
        {"Danish letters and the euro", "\xC3\xA6\xC3\xB8\xC3\xA5 \xE2\x82\xAC", true},
        {"a question mark of its own", "a?b", true},
        {"Japanese", "\xE6\x97\xA5\xE6\x9C\xAC", false},
        {"not UTF-8", "B\xF8rn", false},
        {"a sequence cut short", "ab\xE2\x82", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::string argument = row.argument;
        char program[] = "sendora";
        char* argv[] = {program, argument.data(), nullptr};
        EXPECT_EQ(platform::CommandLineArguments(2, argv).at(0).exact, row.exact);
    }
}

}  // namespace
