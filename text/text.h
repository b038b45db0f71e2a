// Text primitives shared by the scrapers and the meter functions.
//
// Texts are Windows-1252 byte strings. Positions are 1-based, 0 means "not
// found", and a search from position 0 (or below) finds nothing, so the
// position arithmetic of each step reads like its description.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The codec of the texts that leave or come in: Windows-1252, UTF-8, UTF-16.
#include "text/codec.h"

namespace text {

// First occurrence of `what` that begins at or after 1-based `from`; 0 when
// there is none or when `from` is below 1. An empty `what` is found at `from`
// while `from` lies within the text (or just past its end).
long Find(std::string_view s, std::string_view what, long from);

// Last occurrence of `what` in `s`; 0 when there is none.
long FindLast(std::string_view s, std::string_view what);

// `length` bytes from 1-based `start`; a negative length takes the rest of
// the text, a start beyond the end gives the empty text. A start below 1 is
// treated as 1.
std::string Cut(std::string_view s, long start, long length);

// Replaces every occurrence of `from` by `to`, scanning left to right, never
// overlapping and never re-scanning inserted text. An empty `from` changes
// nothing.
std::string ReplaceEvery(std::string_view s, std::string_view from, std::string_view to);

// True for the control characters: the bytes below 0x20 (line breaks, tab,
// escape) and DEL.
inline bool IsControl(char c) { return static_cast<unsigned char>(c) < 0x20 || c == '\x7F'; }

// `s` with every control character as a blank, so that a text from outside
// can neither split a line of a file or a log nor reach a terminal raw.
std::string BlankControls(std::string_view s);

// Appends `s` to `out` as BlankControls gives it.
void AppendBlankingControls(std::string& out, std::string_view s);

// Byte-order comparison, unsigned bytes, the shorter text first when one is a
// prefix of the other: -1, 0 or 1. Inline and byte by byte: the texts
// compared are times of five bytes and names, where calling memcmp costs
// more than the comparison.
inline int Compare(std::string_view a, std::string_view b) {
    const size_t common = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < common; ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}
inline bool Earlier(std::string_view a, std::string_view b) { return Compare(a, b) < 0; }
inline bool Later(std::string_view a, std::string_view b) { return Compare(a, b) > 0; }

// Letters a to z upper-cased; every other byte (æ, ø, å included) unchanged.
std::string UpperAscii(std::string_view s);

// Letters folded to capitals as the Windows registry folds Windows-1252
// names: a to z and à to þ (but ÷); for comparing names as it compares them.
std::string RegistryCase(std::string_view s);

// Leading and trailing blanks (code 32 only) removed.
std::string TrimBlanks(std::string_view s);

// The leading decimal number of `s`: the bytes in `skip` are skipped first,
// then an optional sign, digits, an optional fraction and an optional
// exponent, up to the first byte that cannot continue the number. A text
// that does not begin with a number reads as 0.
double ReadLeadingNumber(std::string_view s, std::string_view skip = " ");

// Nearest whole number, a half going to the even neighbour; values beyond
// the 32-bit range are clamped to it, and NaN gives 0.
int RoundHalfEven(double value);

// Decimal text of `value` without blanks: whole numbers without a fraction
// ("12", "-3"), others with the shortest fraction that reads back ("7.5").
std::string FormatDecimal(double value);

// Two-digit, zero-padded decimal of 0 to 99.
std::string TwoDigits(int value);

}  // namespace text
