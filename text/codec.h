// The one codec of the program's texts: Windows-1252 (the bytes everything
// inside holds) to and from UTF-8 and UTF-16, where a text leaves or comes
// in. Every conversion is total: a character the code page lacks becomes
// "?", a malformed byte a replacement, and nothing throws.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace text {

// ------------------------------------------------------------ Windows-1252

// True for the five bytes Windows-1252 leaves without a character: 0x81,
// 0x8D, 0x8F, 0x90 and 0x9D.
bool IsUndefinedCp1252(unsigned char byte);

// The character of one byte as Windows' own table reads it: the five
// undefined bytes stand for the C1 controls of the same number (U+0081 ...).
char32_t Cp1252CodePoint(unsigned char byte);

// The byte of one character, or "?" when the code page lacks it. The C1
// controls of the five undefined bytes give those bytes back; the other C1
// controls have none.
char Cp1252Byte(char32_t code);

// What reading makes of the five undefined bytes.
enum class UndefinedByte {
    Replacement,  // U+FFFD, which shows a person that something stood there
    C1Control,    // Windows' reading: a round trip gives every byte back
    Dropped,      // nothing, for a document that may hold no C1 control
};

std::u32string Cp1252ToCodePoints(std::string_view cp1252, UndefinedByte undefined);

// Windows-1252 as UTF-8; the undefined bytes as U+FFFD unless asked.
std::string Cp1252ToUtf8(std::string_view cp1252, UndefinedByte undefined = UndefinedByte::Replacement);

std::u16string Cp1252ToUtf16(std::string_view cp1252, UndefinedByte undefined);

// ------------------------------------------------------------------- UTF-8

// Appends the UTF-8 form of `code` (at most U+10FFFF; a surrogate is written
// as the three bytes of its number, which only a caller that allows it
// passes).
void AppendUtf8(std::string& out, char32_t code);

// How a decoder takes bytes that are not well-formed UTF-8 (a stray
// continuation byte; a lead byte C0, C1 or F5 to FF; a sequence that is cut
// off, overlong, a surrogate or past U+10FFFF).
enum class BadUtf8 {
    // Each byte on its own: the decoder moves one byte on and gives the byte's
    // own value, for the caller to read as it reads such a byte.
    EachByte,
    // Whole sequences, as Windows' converter takes them (measured under
    // Wine): a lead byte with the continuation bytes after it, up to and with
    // the one that shows the sequence cannot be well-formed (E0 80, ED A0,
    // F0 80, F4 90) and at most its length, is one U+FFFD; a byte that begins
    // no sequence is one U+FFFD by itself. Where the text ends within a
    // form's length, Wine's converter takes everything after the lead byte
    // as the bad sequence; here the bytes that continue nothing are read
    // anew, as anywhere else in the text.
    WholeSequence,
};

// One step of decoding at the start of a non-empty `utf8`: the character
// and the bytes it took. `wellFormed` is false for bad bytes, with `code`
// as `rule` says (the byte itself, or U+FFFD).
struct Utf8Step {
    char32_t code;
    std::size_t length;
    bool wellFormed;
};
Utf8Step DecodeUtf8(std::string_view utf8, BadUtf8 rule);

// UTF-8 as Windows-1252: every character the code page lacks becomes "?",
// and so does every byte that is not part of a well-formed sequence
// (BadUtf8::EachByte). The C1 controls of the undefined bytes give them.
std::string Utf8ToCp1252(std::string_view utf8);

// ------------------------------------------------------------------ UTF-16

// Appends `code` as one UTF-16 unit, or a surrogate pair above U+FFFF.
void AppendUtf16(std::u16string& out, char32_t code);

// UTF-8 as UTF-16, bad bytes by BadUtf8::WholeSequence.
std::u16string Utf8ToUtf16(std::string_view utf8);

// The characters of UTF-16: a surrogate pair is one, a surrogate without
// its partner is U+FFFD.
std::u32string Utf16ToCodePoints(std::u16string_view utf16);

// UTF-16 as Windows-1252: a surrogate pair is one character, so one "?"; a
// surrogate without its partner is "?" too.
std::string Utf16ToCp1252(std::u16string_view utf16);

}  // namespace text
