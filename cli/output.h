// What the command prints: the program's Windows-1252 texts as UTF-8, JSON
// strings, and paths.
#pragma once

#include <string>
#include <string_view>

namespace cli {

// `cp1252` as UTF-8 on standard output, with a line end after it. The
// texts come from the listings site: every control character but tab and
// line feed is printed as "?", so that a page cannot send a terminal its
// escape sequences.
void PrintLine(std::string_view cp1252);

// "sendora: " and `cp1252` as UTF-8 on standard error, with a line end,
// its control characters as PrintLine prints them.
void PrintError(std::string_view cp1252);

// `cp1252` with every control character (C0 and DEL) but tab and line feed
// as "?".
std::string WithoutControls(std::string_view cp1252);

// `utf8` as a JSON string: in double quotes, with " and \ escaped, the
// control characters as \n, \r, \t, \b, \f or \u00XX; everything else as
// it is.
std::string JsonString(std::string_view utf8);

// A path of the platform as UTF-8: the UTF-8 sequences in it as they are
// (the folders a POSIX system names), every other byte read as
// Windows-1252 (the names the program makes, and Windows' own paths).
std::string PathAsUtf8(std::string_view path);

// How the command shows the listing site's texts: for people, with the
// site's HTML character references decoded once (the XMLTV document's
// decoder), or raw, the meters' exact bytes as UTF-8.
enum class TextForm { Readable, Raw };

// `cp1252` as UTF-8 in the given form, its control characters but tab and
// line feed as "?" in both.
std::string ShownText(std::string_view cp1252, TextForm form);

// ShownText on standard output, with a line end after it.
void PrintShown(std::string_view cp1252, TextForm form);

// The columns a UTF-8 text takes on a terminal: one a character, two for
// the wide East Asian ones and the emoji, none for combining marks; a byte
// that is not UTF-8 counts one.
int DisplayWidth(std::string_view utf8);

// `utf8` in at most `columns` columns: as it is when it fits, else cut at a
// character and ended with "…" (which takes one of them).
std::string CutToWidth(std::string_view utf8, int columns);

// Every CR LF of a meter's list as a plain line end.
std::string WithLineFeeds(std::string_view crlfText);

}  // namespace cli
