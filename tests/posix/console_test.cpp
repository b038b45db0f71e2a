// The console service: the UTF-8 bytes, whole, on standard output and error.
#include "platform/console.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <thread>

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

}  // namespace
