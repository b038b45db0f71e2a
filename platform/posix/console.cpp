// The console service: the UTF-8 bytes as they are on descriptors 1 and 2, and
// lines read from descriptor 0.
#include "platform/console.h"

#include <string.h>

#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "platform/posix/file_ops.h"
#include "text/text.h"

namespace platform {

// Written past the C library's buffers (flushed first, so that nothing
// printed through them comes out of order), whole even when the descriptor
// takes less at a time; output that cannot be written is dropped.
void WriteStandardOutput(std::string_view utf8) {
    std::fflush(stdout);
    posix::WriteAll(STDOUT_FILENO, utf8);
}

void WriteStandardError(std::string_view utf8) {
    std::fflush(stderr);
    posix::WriteAll(STDERR_FILENO, utf8);
}

TerminalOutput StandardOutputTerminal() {
    TerminalOutput out;
    out.terminal = isatty(STDOUT_FILENO) == 1;
    struct winsize size = {};
    if (out.terminal && ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0) out.columns = size.ws_col;
    const char* columns = std::getenv("COLUMNS");
    if (columns != nullptr && std::atoi(columns) > 0) out.columns = std::atoi(columns);
    const char* noColour = std::getenv("NO_COLOR");
    out.noColour = noColour != nullptr && *noColour != '\0';
    return out;
}

namespace {

// Turns the terminal's echo off for its lifetime, when standard input is one.
class EchoOff {
public:
    EchoOff() {
        if (tcgetattr(STDIN_FILENO, &saved_) != 0) return;
        struct termios quiet = saved_;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        active_ = tcsetattr(STDIN_FILENO, TCSANOW, &quiet) == 0;
    }
    ~EchoOff() {
        if (active_) tcsetattr(STDIN_FILENO, TCSANOW, &saved_);
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

private:
    struct termios saved_ {};
    bool active_ = false;
};

}  // namespace

// Read a byte at a time, so that nothing after the line is taken from the
// input that another reader may want.
bool ReadHiddenLine(std::string_view prompt, std::string& text, bool* exact) {
    bool terminal = isatty(STDIN_FILENO) == 1;
    if (terminal) WriteStandardError(prompt);
    std::string line;
    bool any = false;
    {
        std::optional<EchoOff> echoOff;
        if (terminal) echoOff.emplace();
        char c = 0;
        for (;;) {
            ssize_t got = read(STDIN_FILENO, &c, 1);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            any = true;
            if (c == '\n') break;
            line += c;
        }
    }
    if (terminal) WriteStandardError("\n");  // the line end that was not shown
    if (!line.empty() && line.back() == '\r') line.pop_back();
    text = text::Utf8ToCp1252(line);
    if (exact != nullptr) *exact = text::Cp1252ToUtf8(text) == line;
    explicit_bzero(line.data(), line.size());
    return any;
}

}  // namespace platform
