#include "platform/console.h"

#include <windows.h>

#include <cstdlib>
#include <string>

#include "platform/win32/code_page.h"
#include "text/codec.h"

namespace platform {
namespace {

// UTF-8 as the console's UTF-16, bad bytes as Windows' converter takes them.
std::wstring Utf8ToWide(std::string_view utf8) {
    std::u16string utf16 = text::Utf8ToUtf16(utf8);
    return std::wstring(utf16.begin(), utf16.end());
}

void Write(DWORD which, std::string_view utf8) {
    HANDLE out = GetStdHandle(which);
    if (out == INVALID_HANDLE_VALUE || out == nullptr || utf8.empty()) return;
    DWORD mode = 0;
    if (GetConsoleMode(out, &mode)) {
        // A console shows UTF-16 whatever its code page: convert and write wide.
        std::wstring wide = Utf8ToWide(utf8);
        DWORD written = 0;
        WriteConsoleW(out, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
        return;
    }
    // A pipe or a file gets the UTF-8 bytes.
    size_t done = 0;
    while (done < utf8.size()) {
        DWORD written = 0;
        if (!WriteFile(out, utf8.data() + done, static_cast<DWORD>(utf8.size() - done), &written, nullptr) ||
            written == 0)
            return;
        done += written;
    }
}

// A console line typed with its echo off; false when nothing came.
bool ReadConsoleLine(HANDLE in, DWORD mode, std::wstring& line) {
    SetConsoleMode(
        in, (mode & ~static_cast<DWORD>(ENABLE_ECHO_INPUT)) | ENABLE_LINE_INPUT | ENABLE_PROCESSED_INPUT);
    bool any = false;
    wchar_t c = 0;
    DWORD got = 0;
    while (ReadConsoleW(in, &c, 1, &got, nullptr) && got == 1) {
        any = true;
        if (c == L'\n') break;
        if (c != L'\r') line += c;
    }
    SetConsoleMode(in, mode);
    return any;
}

// A line from a pipe or a file, as UTF-8 like the output; a byte at a time
// so that nothing after the line is taken.
bool ReadPipeLine(HANDLE in, std::wstring& line) {
    std::string utf8;
    bool any = false;
    char c = 0;
    DWORD got = 0;
    while (ReadFile(in, &c, 1, &got, nullptr) && got == 1) {
        any = true;
        if (c == '\n') break;
        utf8 += c;
    }
    if (!utf8.empty() && utf8.back() == '\r') utf8.pop_back();
    line = Utf8ToWide(utf8);
    return any;
}

}  // namespace

bool ReadHiddenLine(std::string_view prompt, std::string& text, bool* exact) {
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    if (in == INVALID_HANDLE_VALUE || in == nullptr) return false;
    std::wstring line;
    bool any = false;
    DWORD mode = 0;
    if (GetConsoleMode(in, &mode)) {
        Write(STD_ERROR_HANDLE, prompt);
        any = ReadConsoleLine(in, mode, line);
        Write(STD_ERROR_HANDLE, "\r\n");  // the line end that was not shown
    } else {
        any = ReadPipeLine(in, line);
    }
    text = line.empty() ? std::string() : win32::WideToCodePage(line.data(), line.size(), CP_ACP);
    if (exact != nullptr) {
        // Back to UTF-16 in the same code page: a character it lacks came out as "?".
        *exact = win32::CodePageToWide(text.data(), text.size(), CP_ACP) == line;
    }
    SecureZeroMemory(line.data(), line.size() * sizeof(wchar_t));
    return any;
}

TerminalOutput StandardOutputTerminal() {
    TerminalOutput out;
    HANDLE console = GetStdHandle(STD_OUTPUT_HANDLE);
    CONSOLE_SCREEN_BUFFER_INFO info;
    bool colours = false;
    if (GetConsoleScreenBufferInfo(console, &info)) {
        out.terminal = true;
        out.columns = info.srWindow.Right - info.srWindow.Left + 1;
        // A console shows colour sequences only with virtual terminal
        // processing (Windows 10 and later), turned on here; an older one
        // would print them as they are.
        constexpr DWORD VirtualTerminalProcessing = 0x0004;
        DWORD mode = 0;
        colours =
            GetConsoleMode(console, &mode) && ((mode & VirtualTerminalProcessing) != 0 ||
                                               SetConsoleMode(console, mode | VirtualTerminalProcessing));
    }
    const char* columns = std::getenv("COLUMNS");
    if (columns != nullptr && std::atoi(columns) > 0) out.columns = std::atoi(columns);
    const char* noColour = std::getenv("NO_COLOR");
    out.noColour = (noColour != nullptr && *noColour != '\0') || !colours;
    return out;
}

void WriteStandardOutput(std::string_view utf8) { Write(STD_OUTPUT_HANDLE, utf8); }
void WriteStandardError(std::string_view utf8) { Write(STD_ERROR_HANDLE, utf8); }

}  // namespace platform
