#include "platform/win32/code_page.h"

#include <windows.h>

namespace platform::win32 {
namespace {

// One conversion with `flags` and no default-character arguments; false
// when Windows refuses it. Wine sizes a Symbol (42) text and then fails the
// conversion itself, so both calls are checked.
bool Convert(const wchar_t* wide, int count, unsigned codePage, DWORD flags, std::string& text) {
    int length = WideCharToMultiByte(codePage, flags, wide, count, nullptr, 0, nullptr, nullptr);
    if (length <= 0) return false;
    text.assign(static_cast<size_t>(length), '\0');
    int written = WideCharToMultiByte(codePage, flags, wide, count, text.data(), length, nullptr, nullptr);
    if (written <= 0) return false;
    text.resize(static_cast<size_t>(written));
    return true;
}

std::string AsciiWithQuestionMarks(const wchar_t* wide, std::size_t count) {
    std::string text(count, '?');
    for (std::size_t i = 0; i < count; ++i)
        if (wide[i] < 0x80) text[i] = static_cast<char>(wide[i]);
    return text;
}

}  // namespace

std::wstring CodePageToWide(const char* text, std::size_t count, unsigned codePage) {
    if (count == 0) return {};
    const int bytes = static_cast<int>(count);  // pages and settings, far below 2^31 bytes
    int length = MultiByteToWideChar(codePage, 0, text, bytes, nullptr, 0);
    if (length > 0) {
        std::wstring wide(static_cast<size_t>(length), L'\0');
        int written = MultiByteToWideChar(codePage, 0, text, bytes, wide.data(), length);
        if (written > 0) {
            wide.resize(static_cast<size_t>(written));
            return wide;
        }
    }
    std::wstring wide(count, L'\xFFFD');
    for (std::size_t i = 0; i < count; ++i)
        if (static_cast<unsigned char>(text[i]) < 0x80) wide[i] = static_cast<wchar_t>(text[i]);
    return wide;
}

std::string WideToCodePage(const wchar_t* wide, std::size_t count, unsigned codePage) {
    if (count == 0) return {};
    // A 32-bit process cannot hold 2^31 UTF-16 units, so the count fits.
    const int units = static_cast<int>(count);
    std::string text;
    // WC_NO_BEST_FIT_CHARS keeps look-alikes out (without it Windows-1252
    // gets "Lodz" for "Łódź"). UTF-8 (65001, the ANSI code page of Windows
    // 10 and later with "Use Unicode UTF-8 for worldwide language support"
    // on), UTF-7, GB18030 (54936), ISO-2022 (50220 to 50229), ISCII (57002
    // to 57011) and Symbol (42) refuse the flag with ERROR_INVALID_FLAGS and
    // take 0: nothing is lacking in the first three, and the others convert
    // as well as they can. UTF-8 and UTF-7 refuse a default character too,
    // which is why none is ever passed.
    if (Convert(wide, units, codePage, WC_NO_BEST_FIT_CHARS, text)) return text;
    if (Convert(wide, units, codePage, 0, text)) return text;
    // A code page this Windows lacks, or one that refuses some character of
    // the text outright (Symbol takes only its own range): the page still
    // arrives, its ASCII markers intact.
    return AsciiWithQuestionMarks(wide, count);
}

}  // namespace platform::win32
