// Texts of the guide cache files (Windows-1252, with the HTML entities the
// site leaves in them) made into the UTF-8 character data of an XML
// document.
#pragma once

#include <string>
#include <string_view>

namespace xmltv {

// The characters of a Windows-1252 text; the five bytes that the code page
// leaves without a character (81, 8D, 8F, 90, 9D) are left out.
std::u32string Cp1252ToCodePoints(std::string_view cp1252);

// Decodes HTML character references once, left to right, never re-reading
// what a reference gave: the named ones of HTML 4's Latin-1 and special
// sets (and a few symbols), and decimal or hexadecimal numeric ones, which
// read 128 to 159 as Windows-1252 as browsers do. A reference without its
// ";", with an unknown name or without digits stays as text; a numeric one
// past U+10FFFF gives U+FFFFFFFF, which no document may hold.
std::u32string DecodeHtmlEntities(std::u32string_view text);

// True for the characters the document may hold: those of XML 1.0 except the
// control characters DEL and U+0080 to U+009F (which XML 1.0 allows but
// which only ever stand in such a text by mistake).
bool IsDocumentCharacter(char32_t c);

// `text` without the characters a document may not hold, without leading
// and trailing white space (Unicode's, no-break spaces included).
std::u32string CleanText(std::u32string_view text);

// UTF-8 with &, <, > and " written as references, and CR too (which a
// reader would take for a line feed); for element text and double-quoted
// attribute values alike. Characters the document may not
// hold are left out.
std::string EscapedUtf8(std::u32string_view text);

// A Windows-1252 text taken as it is (a channel name), escaped as UTF-8.
std::string XmlText(std::string_view cp1252);

// A Windows-1252 text the site wrote as HTML: entities decoded once, then
// cleaned (CleanText); still to be escaped.
std::u32string ReadableHtmlText(std::string_view cp1252);

// A Windows-1252 text the site wrote as HTML, for a person: references
// decoded once (as DecodeHtmlEntities does), as UTF-8. Tab and line feed
// stay; every other character a document may not hold (the control
// characters, a reference past U+10FFFF) becomes "?", so that a page cannot
// send a terminal its escape sequences, and so do the format characters but
// the soft hyphen (a right-to-left override, zero-width ones) and the line
// and paragraph separators, which reorder, hide or break a line. Nothing is
// trimmed.
std::string ReadableUtf8(std::string_view cp1252);

}  // namespace xmltv
