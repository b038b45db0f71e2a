// Texts between UTF-16 and a Windows code page, whichever code page the
// system uses: the one place that calls Windows' code-page converters.
#pragma once

#include <cstddef>
#include <string>

namespace platform::win32 {

// The `count` UTF-16 units at `wide` in `codePage` (CP_ACP: the system's
// ANSI code page). A character the code page lacks becomes its default
// character ("?" in Windows-1252), not a look-alike, wherever the code page
// lets the converter promise that; the few that take no conversion flags
// (UTF-8, UTF-7, GB18030, ISO-2022, ISCII, Symbol) are converted without
// the promise, whole. Should Windows refuse the text for the code page
// altogether, ASCII characters pass as they are and each other UTF-16 unit
// becomes "?". Empty only for an empty input.
std::string WideToCodePage(const wchar_t* wide, std::size_t count, unsigned codePage);

// The `count` bytes at `text` in `codePage` (CP_ACP: the system's ANSI code
// page) as UTF-16, as Windows reads them: in Windows-1252 the five bytes
// without a character become the C1 controls of the same number. Should
// Windows refuse the code page, ASCII passes as it is and each other byte
// becomes U+FFFD. Empty only for an empty input.
std::wstring CodePageToWide(const char* text, std::size_t count, unsigned codePage);

}  // namespace platform::win32
