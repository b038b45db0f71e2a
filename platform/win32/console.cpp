#include "platform/console.h"

#include <windows.h>

#include <string>

namespace platform {
namespace {

void Write(DWORD which, std::string_view utf8) {
    HANDLE out = GetStdHandle(which);
    if (out == INVALID_HANDLE_VALUE || out == nullptr || utf8.empty()) return;
    DWORD mode = 0;
    if (GetConsoleMode(out, &mode)) {
        // A console shows UTF-16 whatever its code page: convert and write wide.
        int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
        std::wstring wide(static_cast<size_t>(length), L'\0');
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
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

}  // namespace

void WriteStandardOutput(std::string_view utf8) { Write(STD_OUTPUT_HANDLE, utf8); }
void WriteStandardError(std::string_view utf8) { Write(STD_ERROR_HANDLE, utf8); }

}  // namespace platform
